#pragma once
// Colours, corner radii, size factor and font names of every feedback-kit view. The host sets
// them on a FeedbackAppearanceContext attached to a widget tree; a view outside any such tree
// uses the default appearance, built once from the platform palette.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hqxfeedbackkit {

struct FeedbackAppearance {
    QColor background;
    QColor surface;
    QColor surfaceAlt;
    QColor text;
    QColor textSecondary;
    QColor accent;
    QColor onAccent;
    QColor border;
    QColor positive;
    QColor warning;
    QColor danger;
    double cardRadius = 14;    // points
    double controlRadius = 10; // points
    double scale = 1.0;        // multiplies every size the kit draws
    std::optional<QString> titleFontName;
    std::optional<QString> bodyFontName;

    // `size` × scale in points, before rounding to the font's whole pixels.
    double fontSize(double size) const { return size * scale; }
    // The named title or body family when set and not empty, else the application's font; at
    // fontSize(size) rounded to whole pixels, with `weight`.
    QFont font(double size, QFont::Weight weight, bool isTitle = false) const;
    // `points` × scale, rounded to whole pixels.
    int px(double points) const;

    // Built once per process on first use (needs a QGuiApplication).
    static const FeedbackAppearance &defaultAppearance();
    // Each read builds the colour anew from the platform palette: window, base, alternate base.
    static QColor systemBackground();
    static QColor systemSecondaryBackground();
    static QColor systemTertiaryBackground();

    bool operator==(const FeedbackAppearance &) const = default;
};

// The appearance of a widget tree, with a change signal.
class FeedbackAppearanceContext : public QObject {
    Q_OBJECT

public:
    explicit FeedbackAppearanceContext(QObject *parent = nullptr);

    const FeedbackAppearance &appearance() const { return appearance_; }
    // Emits changed() only when the value differs.
    void setAppearance(const FeedbackAppearance &appearance);

    // Makes this the context of `root` and everything below it (dialogs parented there too).
    void attach(QWidget *root);
    // The context of the nearest ancestor (or the widget itself) it was attached to, else the
    // default context.
    static FeedbackAppearanceContext *of(const QWidget *widget);
    static FeedbackAppearanceContext *defaultContext();

signals:
    void changed();

private:
    FeedbackAppearance appearance_;
};

// Calls `onChange` with the appearance of `widget` at once, whenever it changes, and when the
// widget moves under another context; owned by the widget.
class FeedbackAppearanceTracker : public QObject {
    Q_OBJECT

public:
    FeedbackAppearanceTracker(QWidget *widget,
                              std::function<void(const FeedbackAppearance &)> onChange);
    const FeedbackAppearance &appearance() const;
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget_;
    std::function<void(const FeedbackAppearance &)> onChange_;
    QPointer<FeedbackAppearanceContext> context_;
    QMetaObject::Connection connection_;
};

} // namespace hqxfeedbackkit
