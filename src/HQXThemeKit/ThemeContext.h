#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace hqxthemekit {

class SystemColorScheme;
class ThemeEngine;

// What every themed view reads: the theme in force (already resolved) and the UI scale. A view
// outside any scene host reads the default context: the classic theme at scale 1.
class ThemeContext : public QObject {
    Q_OBJECT

public:
    explicit ThemeContext(QObject *parent = nullptr);

    const AppThemeDefinition &theme() const { return m_theme; }
    double uiScale() const { return m_uiScale; }
    // Both emit changed() only when the value differs.
    void setTheme(const AppThemeDefinition &theme);
    void setUiScale(double scale);
    // The desktop's reduce-motion setting: shakes, pops and fades become immediate changes.
    // Read when a motion would start, so a change emits only reduceMotionChanged().
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

    // The theme's font of a role at a design size times the UI scale.
    QFont sz(double size, QFont::Weight weight, std::optional<ThemeFontDesign> design,
             ThemeFontRole role) const;
    // The application's font times the UI scale: the text of the standard controls (buttons,
    // fields, pickers, check boxes, alerts) to which no screen gives a font of its own.
    QFont applicationFont() const;

    // Makes this the context of `root` and everything below it.
    void attach(QWidget *root);
    // The context of the nearest ancestor (or the widget itself) it was attached to; for a view
    // under none, the context views are being built for, else the default context.
    static ThemeContext *of(const QWidget *widget);
    static ThemeContext *defaultContext();

    // While one lives, views built without a parent take `context` until they are placed, so
    // that views built for a window are styled once, in that window's look. Nests; GUI thread.
    class Building {
    public:
        explicit Building(ThemeContext *context);
        ~Building();
        Building(const Building &) = delete;
        Building &operator=(const Building &) = delete;

    private:
        QPointer<ThemeContext> m_previous;
    };

signals:
    void changed();
    void reduceMotionChanged();

private:
    AppThemeDefinition m_theme = AppThemeDefinition::classicFallback();
    double m_uiScale = 1.0;
    bool m_reduceMotion = false;
};

// Calls `onChange` with the context of `widget` at once, whenever that context changes, and when
// the widget moves under another context; owned by the widget.
class ThemeContextTracker : public QObject {
    Q_OBJECT

public:
    ThemeContextTracker(QWidget *widget, std::function<void(ThemeContext *)> onChange);
    ThemeContext *context() const {
        return m_context ? m_context.data() : ThemeContext::defaultContext();
    }
    // Looks the context up again; called on show and parent changes.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    std::function<void(ThemeContext *)> m_onChange;
    QPointer<ThemeContext> m_context;
    QMetaObject::Connection m_connection;
};

// Sets the widget's font to the `sz` font of its context and keeps it so across theme and scale
// changes.
void sz(QWidget *widget, double size, QFont::Weight weight,
        std::optional<ThemeFontDesign> design = std::nullopt,
        ThemeFontRole role = ThemeFontRole::body);

// Sets the widget's font, which what it holds inherits, to the application font of its context
// and keeps it so across scale changes.
void followApplicationFont(QWidget *widget);

// The palette that tints standard widgets with a theme's colours.
QPalette themePalette(const AppThemeDefinition &theme, const QPalette &base);

// Root of a window: resolves the engine's theme for the system's light or dark setting into its
// context, tints the content's controls with the accent, and restyles everything below it when
// the engine's choices or the system's scheme change.
class ThemedSceneHost : public QWidget {
    Q_OBJECT

public:
    ThemedSceneHost(ThemeEngine &engine, SystemColorScheme *systemScheme, QWidget *content,
                    QWidget *parent = nullptr);
    ThemeContext *context() const { return m_context; }
    ThemeEngine &engine() const { return m_engine; }
    void setUiScale(double scale) { m_context->setUiScale(scale); }
    // Adds content below what the host holds (a host made without content, whose content is
    // built afterwards in its context).
    void addContent(QWidget *content);

private:
    void refresh();

    ThemeEngine &m_engine;
    QPointer<SystemColorScheme> m_systemScheme;
    ThemeContext *m_context;
};

} // namespace hqxthemekit
