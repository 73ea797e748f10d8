/*
 * Hands a theme and a UI scale down the widget tree. A context is attached to a root widget as a
 * property, of() finds the nearest one by walking up the parents, and a ThemeContextTracker on a
 * widget calls back when that context changes or is replaced by another. ThemedSceneHost sits at
 * the top: it resolves the engine's theme for the system's light or dark scheme and sets it on its
 * context, from where it reaches the trackers below.
 */
#include "HQXThemeKit/ThemeContext.h"

#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeStyle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hqxthemekit {
namespace {
constexpr const char *contextProperty = "hqxThemeContext";
// The context of `ThemeContext::Building` in force.
QPointer<ThemeContext> building;
} // namespace

ThemeContext::ThemeContext(QObject *parent) : QObject(parent) {}

void ThemeContext::setTheme(const AppThemeDefinition &theme) {
    if (theme == m_theme)
        return;
    m_theme = theme;
    emit changed();
}

void ThemeContext::setUiScale(double scale) {
    if (scale == m_uiScale)
        return;
    m_uiScale = scale;
    emit changed();
}

void ThemeContext::setReduceMotion(bool on) {
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    // A signal of its own, so the trackers, which listen to changed(), do not restyle their
    // widgets when only motion is switched.
    emit reduceMotionChanged();
}

QFont ThemeContext::sz(double size, QFont::Weight weight, std::optional<ThemeFontDesign> design,
                       ThemeFontRole role) const {
    return m_theme.scaledFont(size, m_uiScale, weight, design, role);
}

QFont ThemeContext::applicationFont() const {
    QFont f = QGuiApplication::font();
    // A font holds its size in pixels or in points, and pixelSize() is -1 for the latter, so the
    // unit in use is the one scaled. 13 pixels at scale 1.25 give 16.25, set as 16; the floor of 1
    // is there because Qt rejects a pixel size of 0.
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * m_uiScale))));
    else
        f.setPointSizeF(f.pointSizeF() * m_uiScale);
    return f;
}

void ThemeContext::attach(QWidget *root) {
    // Stored as a plain QObject pointer because of() reads that same type back from the variant.
    root->setProperty(contextProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // Views built before the attachment look their context up again. A refresh may rebuild a
    // view and delete trackers further down the list: those are skipped.
    QList<QPointer<ThemeContextTracker>> trackers;
    for (auto *tracker : root->findChildren<ThemeContextTracker *>())
        trackers.append(tracker);
    for (const QPointer<ThemeContextTracker> &tracker : trackers)
        if (tracker)
            tracker->refresh();
}

ThemeContext *ThemeContext::of(const QWidget *widget) {
    // Starts at the widget itself, so a root finds its own context and an inner attachment hides
    // an outer one.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(contextProperty);
        if (v.isValid())
            if (auto *c = qobject_cast<ThemeContext *>(v.value<QObject *>()))
                return c;
    }
    // Reached by widgets with no attached ancestor, as when a view is built before it gets a
    // parent. The result is never null, which trackers rely on.
    return building ? building.data() : defaultContext();
}

// Keeps the context in force before it, so nested scopes restore one another; they must end in
// reverse order.
ThemeContext::Building::Building(ThemeContext *context) : m_previous(building) {
    building = context;
}

ThemeContext::Building::~Building() {
    building = m_previous;
}

ThemeContext *ThemeContext::defaultContext() {
    static ThemeContext *context = new ThemeContext();
    return context;
}

ThemeContextTracker::ThemeContextTracker(QWidget *widget,
                                         std::function<void(ThemeContext *)> onChange)
    : QObject(widget), m_widget(widget), m_onChange(std::move(onChange)) {
    // Being a child of the widget, the tracker dies with it and needs no owner elsewhere. The
    // refresh below makes the first callback, so the callback must be ready to run during
    // construction.
    widget->installEventFilter(this);
    refresh();
}

void ThemeContextTracker::refresh() {
    ThemeContext *now = ThemeContext::of(m_widget);
    // Makes repeated show events cheap: the callback runs only when the context found is another
    // one.
    if (now == m_context)
        return;
    // Without this the old context would keep triggering the callback after the widget has moved
    // away.
    QObject::disconnect(m_connection);
    m_context = now;
    m_connection = connect(now, &ThemeContext::changed, this, [this] { m_onChange(m_context); });
    m_onChange(now);
}

bool ThemeContextTracker::eventFilter(QObject *watched, QEvent *event) {
    // Qt sends ParentChange only to the widget that was moved, not to those inside it. Show
    // catches the case where an ancestor was moved under another context.
    if (watched == m_widget &&
        (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        refresh();
    return QObject::eventFilter(watched, event);
}

void sz(QWidget *widget, double size, QFont::Weight weight, std::optional<ThemeFontDesign> design,
        ThemeFontRole role) {
    // One tracker per widget: a later call replaces the earlier font request.
    const auto old = widget->findChildren<ThemeContextTracker *>(QStringLiteral("hqxSz"),
                                                                 Qt::FindDirectChildrenOnly);
    // Deleted at once, so the old request cannot set its font again on the next context change.
    qDeleteAll(old);
    auto *tracker = new ThemeContextTracker(
        widget, [=](ThemeContext *c) { widget->setFont(c->sz(size, weight, design, role)); });
    tracker->setObjectName(QStringLiteral("hqxSz"));
}

void followApplicationFont(QWidget *widget) {
    const auto old = widget->findChildren<ThemeContextTracker *>(QStringLiteral("hqxAppFont"),
                                                                 Qt::FindDirectChildrenOnly);
    // This request has no parameters, so a tracker already present does the same job and is kept.
    if (!old.isEmpty())
        return;
    auto *tracker = new ThemeContextTracker(
        widget, [widget](ThemeContext *c) { widget->setFont(c->applicationFont()); });
    tracker->setObjectName(QStringLiteral("hqxAppFont"));
}

QPalette themePalette(const AppThemeDefinition &theme, const QPalette &base) {
    const ThemeColorTokens &c = theme.color;
    QPalette p = base;
    // setColor without a group sets the active, inactive and disabled colours alike, so the
    // disabled overrides have to come after these lines or they would be lost.
    p.setColor(QPalette::Window, c.bgColor());
    p.setColor(QPalette::WindowText, c.textColor());
    p.setColor(QPalette::Base, c.surfaceColor());
    p.setColor(QPalette::AlternateBase, c.surfaceAltColor());
    p.setColor(QPalette::Text, c.textColor());
    p.setColor(QPalette::Button, c.surfaceAltColor());
    p.setColor(QPalette::ButtonText, c.textColor());
    p.setColor(QPalette::Highlight, c.accentColor());
    p.setColor(QPalette::HighlightedText, c.onAccentColor());
    p.setColor(QPalette::Link, c.accentColor());
    p.setColor(QPalette::PlaceholderText, c.textSecondaryColor());
    p.setColor(QPalette::ToolTipBase, c.surfaceColor());
    p.setColor(QPalette::ToolTipText, c.textColor());
    p.setColor(QPalette::Light, c.surfaceColor());
    p.setColor(QPalette::Midlight, c.surfaceAltColor());
    p.setColor(QPalette::Mid, c.borderColor());
    p.setColor(QPalette::Dark, c.borderColor());
    // Disabled text stays readable: the secondary text colour, not a washed-out text colour.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.textSecondaryColor());
    p.setColor(QPalette::Disabled, QPalette::Base, c.surfaceAltColor());
    return p;
}

ThemedSceneHost::ThemedSceneHost(ThemeEngine &engine, SystemColorScheme *systemScheme,
                                 QWidget *content, QWidget *parent)
    : QWidget(parent), m_engine(engine), m_systemScheme(systemScheme),
      m_context(new ThemeContext(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    // The content is already inside, so attaching moves its trackers to this context. The font
    // tracker comes next and finds this context at once, not the default one.
    m_context->attach(this);
    followApplicationFont(this);
    connect(&engine, &ThemeEngine::currentChanged, this, &ThemedSceneHost::refresh);
    connect(&engine, &ThemeEngine::appearanceModeChanged, this, &ThemedSceneHost::refresh);
    connect(&engine, &ThemeEngine::titleFontPresetChanged, this, &ThemedSceneHost::refresh);
    if (systemScheme)
        connect(systemScheme, &SystemColorScheme::schemeChanged, this, &ThemedSceneHost::refresh);
    refresh();
}

void ThemedSceneHost::addContent(QWidget *content) {
    // Adding the widget makes the host its parent, and that event leads trackers on it to the
    // host's context.
    layout()->addWidget(content);
}

void ThemedSceneHost::refresh() {
    // Without a system scheme object the theme is resolved as for a light desktop. That object, if
    // given, and the engine must outlive the host, which reads both here.
    const ThemeColorScheme scheme =
        m_systemScheme ? m_systemScheme->scheme() : ThemeColorScheme::light;
    // The context is set first because the style and the palette below are both taken from its
    // theme.
    m_context->setTheme(m_engine.resolvedTheme(std::nullopt, scheme));
    // Every window shares the engine, so the application's one style follows any host.
    ThemeStyle::apply(m_context->theme());
    // Built on the host's present palette, so roles that themePalette does not set keep their
    // colours.
    setPalette(themePalette(m_context->theme(), palette()));
}

} // namespace hqxthemekit
