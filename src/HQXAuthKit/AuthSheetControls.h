// The drawn parts of the sign-in sheet, in the colours of an AuthAppearance: symbols, the round
// header buttons, the full-width buttons, the framed input fields, link buttons, the eye button and
// the message lines. Sizes are points times the appearance's scale. Every button is a Tab stop
// that shows the keyboard's place and is pressed by Space or Return while it has the focus.
#pragma once

#include "HQXAuthKit/AuthAppearance.h"

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPainter;

namespace hqxauthkit {

enum class AuthGlyph {
    chevronLeft,
    xmark,
    envelope,
    exclamation,
    eye,
    eyeSlash,
    faceid,
    personKey,
    apple,
};

// Draws the symbol inside `box` in `color`.
void paintGlyph(QPainter &p, const QRectF &box, AuthGlyph glyph, const QColor &color);

// A button of the sheet: Return (or Enter) presses it while it has the focus, as Space does.
class AuthButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A symbol in a filled circle (back and close). A Tab stop that a click does not focus.
class AuthRoundButton : public AuthButton {
public:
    AuthRoundButton(AuthGlyph glyph, const QColor &symbol, const AuthAppearance &look,
                    QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AuthGlyph glyph_;
    QColor symbol_;
    AuthAppearance look_;
};

// A full-width button on a rounded fill: the pages' primary button (with a spinner while
// busy) and the methods page's wide buttons. A title wider than the button wraps, and the button
// grows to hold its lines.
class AuthWideButton : public AuthButton {
public:
    struct Style {
        QColor fill;
        QColor content;
        std::optional<QColor> outline;
        double height = 44;   // points
        double fontSize = 15; // points
        std::optional<AuthGlyph> glyph;
        bool googleBadge = false; // the letter "G" in a tinted circle
    };

    AuthWideButton(const QString &title, Style style, const AuthAppearance &look,
                   QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double iconSide() const;
    // The title's room in a button `width` wide: the width less the icon and the side padding.
    int textRoom(int width) const;

    Style style_;
    AuthAppearance look_;
    bool busy_ = false;
};

// A plain text button in one colour. Given less than its line, the text wraps at word breaks
// (aligned as `setAlignment` says) and the button grows in height.
class AuthLinkButton : public AuthButton {
public:
    AuthLinkButton(const QString &title, const QColor &color, const QFont &font,
                   std::optional<AuthGlyph> glyph = std::nullopt, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    // The keyboard's ring: the theme's accent at the interface size `scale`.
    void setFocusRing(const QColor &color, double scale);
    void setAlignment(Qt::Alignment horizontal) { alignment_ = horizontal; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int iconRoom() const;
    int ringRoom() const;

    QColor color_;
    QColor ringColor_;
    double ringScale_ = 1.0;
    std::optional<AuthGlyph> glyph_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// The eye of a password field: "eye" while the password is hidden, "eye.slash" while it shows, in
// `textSecondary`. A Tab stop that a click does not focus, so the field keeps the typing.
class AuthEyeButton : public AuthButton {
public:
    AuthEyeButton(bool shown, const QFont &font, const AuthAppearance &look,
                  QWidget *parent = nullptr);
    void setShown(bool shown);
    bool shown() const { return shown_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool shown_;
    AuthAppearance look_;
};

// A rounded input: `surfaceAlt` fill, `border` outline, 12 points of inset, holding a line
// edit and, for passwords, the eye button.
class AuthField : public QFrame {
public:
    AuthField(const AuthAppearance &look, const QFont &font, QWidget *parent = nullptr);
    QLineEdit *edit() const { return edit_; }
    // Adds the show/hide button at the trailing edge; returns it.
    AuthEyeButton *addEyeButton(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AuthAppearance look_;
    QLineEdit *edit_;
};

// A symbol and a wrapping text in one colour (error and info lines).
class AuthMessageLine : public QWidget {
public:
    AuthMessageLine(AuthGlyph glyph, const QColor &color, const AuthAppearance &look,
                    QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    QLabel *label_;
};

// A small busy arc.
class AuthSpinner : public QWidget {
public:
    AuthSpinner(const QColor &color, double side, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
    double side_;
};

} // namespace hqxauthkit
