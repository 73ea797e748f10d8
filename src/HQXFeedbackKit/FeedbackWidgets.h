#pragma once
// The few painted pieces every feedback-kit screen is made of: a rounded card, a button drawn
// from a look (fill, outline, icon, text), a text that wraps and may stop after a number of
// lines, and a multi-line editor on a rounded field. Colours and sizes come from the caller,
// which takes them from the FeedbackAppearance in force.

#include "HQXFeedbackKit/FeedbackAppearance.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFuture>
#include <QFutureWatcher>
#include <QMargins>
#include <QPlainTextEdit>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QDialog;

namespace hqxfeedbackkit {

QColor withAlpha(QColor color, double alpha);

// A rounded rectangle filled and outlined (an invalid colour draws no fill or no outline).
class FeedbackCard : public QWidget {
    Q_OBJECT

public:
    explicit FeedbackCard(QWidget *parent = nullptr);
    // `radius` in pixels; below 0 draws a capsule. `stroke` is 1 pixel wide.
    void setLook(QColor fill, QColor stroke, double radius);
    QColor fill() const { return fill_; }
    QColor stroke() const { return stroke_; }
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    QColor stroke_;
    double radius_ = 0;
};

struct ButtonLook {
    QColor fill;       // invalid: none
    QColor stroke;     // invalid: none; 1 pixel
    QColor foreground; // text and icon
    double radius = 0; // pixels; below 0: capsule
    QMargins padding;
    QFont font;
    QString icon; // symbol name; empty: none
    int iconSide = 0;
    QColor iconColor; // invalid: the foreground
    int spacing = 6;
    bool leading = false; // content at the leading edge, else centred
    bool busy = false;    // a turning arc in place of the icon

    bool operator==(const ButtonLook &) const = default;
};

// A flat button drawn from its look; the whole face is the click target.
class FeedbackButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FeedbackButton(QWidget *parent = nullptr);
    void setLook(const ButtonLook &look);
    const ButtonLook &look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonLook look_;
    int busyAngle_ = 0;
    class QTimer *busyTimer_ = nullptr;
};

// A wrapping text; with maxLines above 0 the last shown line ends in "…" when more would follow.
// A screen reader reads it as a static text, or as a heading when marked so.
class FeedbackText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit FeedbackText(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    // The title of a section or of the sheet.
    void setHeading(bool heading) { heading_ = heading; }
    bool isHeading() const { return heading_; }
    void setLook(const QFont &font, const QColor &color, int maxLines = 0,
                 Qt::Alignment alignment = Qt::AlignLeft);
    void setWrap(bool wrap);
    // Asks for the text's whole width on one line rather than a short wrapping width: for a
    // title beside something that must follow it (a capsule), with the free space after both.
    void setWholeLineHint(bool whole);
    QColor color() const { return color_; }
    int maxLines() const { return maxLines_; }
    // The lines shown at `width`, after the limit.
    int shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Layouts ask for the same few widths many times: the widest line and the last answers are
    // kept until the text or font changes.
    int wrappedLines(int width) const;
    int naturalWidth() const;
    void forgetLines();

    QString text_;
    QColor color_;
    int maxLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wrap_ = true;
    bool wholeLine_ = false;
    bool heading_ = false;
    mutable int naturalWidth_ = -1;
    mutable std::array<std::pair<int, int>, 4> lines_{}; // (width, lines); width 0: unused
    mutable std::size_t nextLines_ = 0;
};

// One symbol icon, `side` pixels square, in one colour.
class FeedbackIcon : public QWidget {
    Q_OBJECT

public:
    explicit FeedbackIcon(QWidget *parent = nullptr);
    void setIcon(const QString &name, int side, const QColor &color);
    QString name() const { return name_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString name_;
    int side_ = 0;
    QColor color_;
};

// A form's error line ("ErrorLine"): a warning icon beside a wrapping text, both in the danger
// colour, shown only while there is an error.
class FeedbackErrorLine : public QWidget {
    Q_OBJECT

public:
    explicit FeedbackErrorLine(QWidget *parent = nullptr);
    void setLook(const FeedbackAppearance &app);
    void setError(const std::optional<QString> &text);

private:
    FeedbackIcon *icon_;
    FeedbackText *text_;
};

// A plain-text editor on a rounded field, between a minimum and a maximum height.
class FeedbackTextEditor : public FeedbackCard {
    Q_OBJECT

public:
    explicit FeedbackTextEditor(QWidget *parent = nullptr);
    QPlainTextEdit *editor() const { return editor_; }
    // Field look, inner padding and height bounds, all in pixels.
    void setFieldLook(QColor fill, QColor stroke, double radius, int padding, int minHeight,
                      int maxHeight, const QFont &font, const QColor &text,
                      const QColor &placeholder);

private:
    QPlainTextEdit *editor_;
};

// Clears every item of `layout`, deleting the widgets.
void clearLayout(class QLayout *layout);

// A dialog over `owner`'s window holding `content`, window-modal, deleted when closed, marked as
// a kit dialog (screenshots then take the window below it). Shown by the caller with open().
QDialog *makeSheet(QWidget *owner, QWidget *content, const QString &title, QSize minimum,
                   QSize ideal);

// Calls `done` with the future's result on `owner`'s thread, unless `owner` is gone by then.
template <typename T, typename F> void whenFinished(QObject *owner, QFuture<T> future, F done) {
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done]() mutable {
        watcher->deleteLater();
        if constexpr (std::is_void_v<T>)
            done();
        else
            done(watcher->future().result());
    });
    watcher->setFuture(future);
}

} // namespace hqxfeedbackkit
