#pragma once
// A part of a screen that grows with the window's interface size as far as its room allows: it
// draws at the window's scale where it fits, else at the largest scale that fits, never smaller
// than at 100 %. The part reads a theme context of its own, which follows the window's theme.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace hqxthemekit {
class ThemeContext;
class ThemeContextTracker;
} // namespace hqxthemekit

namespace designsystem {

class FittedScale : public QObject {
    Q_OBJECT

public:
    // The scales tried lie this far apart.
    static constexpr double kStep = 0.05;

    // `root` and what is below it draw in this context; `host`, an ancestor of `root`, reads the
    // window's.
    FittedScale(QWidget *host, QWidget *root);
    ~FittedScale() override;

    hqxthemekit::ThemeContext *context() const { return m_context; }
    double windowScale() const;
    double scale() const;
    void setScale(double scale);

    // Sets the largest scale from 1 (the window's, where it is below 1) up to `most` at which
    // `fits` holds, and returns it; the least of them when none does. `fits` reads the part as
    // laid out at the scale in force.
    double fit(double most, const std::function<bool()> &fits);

    // Marks every layout under `root` for a new size, so that size hints read now follow a change
    // of fonts and spacing below it.
    static void invalidateLayouts(QWidget *root);

signals:
    // The window's theme or scale changed; the context has taken the theme.
    void windowChanged();

private:
    QPointer<QWidget> m_root;
    hqxthemekit::ThemeContext *m_context;
    // Owned by the host, which may outlive this.
    QPointer<hqxthemekit::ThemeContextTracker> m_window;
    QMetaObject::Connection m_motion;
};

} // namespace designsystem
