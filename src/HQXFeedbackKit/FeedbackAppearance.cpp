/*
 * Builds the default look from the application palette and delivers appearances to widgets through
 * contexts. A context is found by walking up the parents to the nearest widget that carries it as
 * a dynamic property, with a shared default at the end. Each tracker holds on to the context found
 * for its widget, passes its changes to a callback, and searches again when the context may have
 * become another.
 */
#include "HQXFeedbackKit/FeedbackAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace hqxfeedbackkit {

namespace {

constexpr const char *contextProperty = "hqxFeedbackAppearance";

QColor paletteColor(QPalette::ColorRole role) {
    // The Active group is named so that the colours don't depend on whether a window has focus.
    return QGuiApplication::palette().color(QPalette::Active, role);
}

FeedbackAppearance makeDefault() {
    QColor border(Qt::gray);
    border.setAlphaF(0.26f);
    FeedbackAppearance a;
    a.background = FeedbackAppearance::systemBackground();
    a.surface = FeedbackAppearance::systemSecondaryBackground();
    a.surfaceAlt = FeedbackAppearance::systemTertiaryBackground();
    a.text = paletteColor(QPalette::WindowText);
    a.textSecondary = paletteColor(QPalette::PlaceholderText);
    a.accent = paletteColor(QPalette::Highlight);
    a.onAccent = QColor(Qt::white);
    a.border = border;
    a.positive = QColor(0x34, 0xc7, 0x59);
    a.warning = QColor(0xff, 0x95, 0x00);
    a.danger = QColor(0xff, 0x3b, 0x30);
    return a;
}

} // namespace

QFont FeedbackAppearance::font(double size, QFont::Weight weight, bool isTitle) const {
    QFont f = QGuiApplication::font();
    const std::optional<QString> &name = isTitle ? titleFontName : bodyFontName;
    if (name && !name->isEmpty())
        f.setFamilies({*name});
    // Rounded to whole pixels: size 15 at scale 1.25 is 18.75, so 19. QFont refuses a pixel size
    // of 0 or less, hence the minimum of 1.
    f.setPixelSize(std::max(1, int(std::lround(fontSize(size)))));
    f.setWeight(weight);
    return f;
}

int FeedbackAppearance::px(double points) const {
    return int(std::lround(points * scale));
}

const FeedbackAppearance &FeedbackAppearance::defaultAppearance() {
    // Later palette changes don't reach this copy.
    static const FeedbackAppearance appearance = makeDefault();
    return appearance;
}

QColor FeedbackAppearance::systemBackground() {
    return paletteColor(QPalette::Window);
}

QColor FeedbackAppearance::systemSecondaryBackground() {
    return paletteColor(QPalette::Base);
}

QColor FeedbackAppearance::systemTertiaryBackground() {
    return paletteColor(QPalette::AlternateBase);
}

FeedbackAppearanceContext::FeedbackAppearanceContext(QObject *parent)
    : QObject(parent), appearance_(FeedbackAppearance::defaultAppearance()) {}

void FeedbackAppearanceContext::setAppearance(const FeedbackAppearance &appearance) {
    // An equal value emits nothing, so trackers don't restyle their widgets for no change.
    if (appearance == appearance_)
        return;
    appearance_ = appearance;
    emit changed();
}

void FeedbackAppearanceContext::attach(QWidget *root) {
    // Stored as a plain QObject pointer, the type of() reads back before casting.
    root->setProperty(contextProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    // The search is recursive and trackers are children of their widgets, so those of root itself
    // and of its whole subtree look again at once.
    for (auto *tracker : root->findChildren<FeedbackAppearanceTracker *>())
        tracker->refresh();
}

FeedbackAppearanceContext *FeedbackAppearanceContext::of(const QWidget *widget) {
    // The innermost context wins. parentWidget() also leads from a dialog to its parent, so
    // dialogs inherit.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(contextProperty);
        if (v.isValid())
            if (auto *c = qobject_cast<FeedbackAppearanceContext *>(v.value<QObject *>()))
                return c;
    }
    return defaultContext();
}

FeedbackAppearanceContext *FeedbackAppearanceContext::defaultContext() {
    static auto *context = new FeedbackAppearanceContext();
    return context;
}

FeedbackAppearanceTracker::FeedbackAppearanceTracker(
    QWidget *widget, std::function<void(const FeedbackAppearance &)> onChange)
    : QObject(widget), widget_(widget), onChange_(std::move(onChange)) {
    widget->installEventFilter(this);
    // The callback runs before the constructor returns, so whatever it uses must exist by then.
    refresh();
}

const FeedbackAppearance &FeedbackAppearanceTracker::appearance() const {
    // The QPointer turns null when the context is destroyed; the default then stands in.
    return (context_ ? context_.data() : FeedbackAppearanceContext::defaultContext())->appearance();
}

void FeedbackAppearanceTracker::refresh() {
    FeedbackAppearanceContext *now = FeedbackAppearanceContext::of(widget_);
    // The same context means nothing to do, so repeated Show events don't call the callback again.
    if (now == context_)
        return;
    // Without this the former context would go on triggering the callback. On the first call the
    // connection is empty and this does nothing.
    QObject::disconnect(connection_);
    context_ = now;
    connection_ = connect(now, &FeedbackAppearanceContext::changed, this,
                          [this] { onChange_(appearance()); });
    onChange_(appearance());
}

bool FeedbackAppearanceTracker::eventFilter(QObject *watched, QEvent *event) {
    // ParentChange reaches only the widget that was moved itself. When an ancestor moves instead,
    // the next Show makes up for it.
    if (watched == widget_ &&
        (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        refresh();
    // Events are only observed, and go on to the widget.
    return QObject::eventFilter(watched, event);
}

} // namespace hqxfeedbackkit
