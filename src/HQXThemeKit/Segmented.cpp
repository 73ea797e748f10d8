/*
 * Shows a row of options as one control, chosen from by mouse, arrow keys or screen reader.
 * segmentRectsNow() is the shared geometry: painting, hit testing and the accessible rectangles
 * all use it, so they agree when the row is scrolled. User choices go through activate(), which
 * updates the selection and then emits activated(), while setSelection() emits nothing. A row
 * wider than the control is shifted by m_scroll, which clampScroll() pulls back into range when
 * the options, size or theme change.
 */
#include "HQXThemeKit/Segmented.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

#include "Platform/FocusRing.h"

namespace hqxthemekit {

namespace {

// One segment as a screen reader sees it: a tab named by its label, selected when its value is
// the selection, pressed by the reader's default action.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(Segmented *control, qsizetype index) : m_control(control), m_index(index) {}

    // A reader may hold a segment longer than its option exists: the pointer turns null with the
    // control, and index 3 is invalid once only two options remain.
    bool isValid() const override { return m_control && m_index < m_control->options().size(); }
    // A segment has no QObject behind it, which is why child() registers it by hand.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override {
        return m_control ? m_control->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override {
        return QAccessible::queryAccessibleInterface(m_control.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_control->options()[m_index].second;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // Already shifted by the scroll, so a segment scrolled out of view reports a place outside
        // the control.
        const QRect local = m_control->segmentRectsNow().value(m_index).toAlignedRect();
        return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Compared by value as in paintEvent(), so options sharing a value would all count as
        // selected.
        const bool selected = m_control->options()[m_index].first == m_control->selection();
        s.selectable = true;
        s.selected = selected;
        s.checkable = true;
        s.checked = selected;
        s.disabled = !m_control->isEnabled();
        s.invisible = !m_control->isVisible();
        return s;
    }
    // The result is a void pointer, so the cast to the action base must happen here; a plain
    // `this` would point at the wrong base.
    void *interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override {
        // Checked again at the time of the call, as the options or the enabled state may have
        // changed since the reader looked.
        if (name == pressAction() && isValid() && m_control->isEnabled())
            m_control->activate(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<Segmented> m_control;
    qsizetype m_index;
};

// The control as a list of tabs, one child per option.
class SegmentedAccessible : public QAccessibleWidget {
public:
    explicit SegmentedAccessible(Segmented *control)
        : QAccessibleWidget(control, QAccessible::PageTabList) {}
    // The segments were registered by hand, so they are removed by hand; this call deletes the
    // objects too.
    ~SegmentedAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(control()->options().size()); }
    QAccessibleInterface *child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Segments are made on demand, filling every gap below the index so that entry i stays
        // segment i: asking for child 2 first creates 0, 1 and 2. The list does not shrink with
        // the options; leftovers report themselves invalid and are hidden by childCount().
        while (m_children.size() <= index) {
            auto *segment = new SegmentAccessible(control(), m_children.size());
            // Registration hands the object to Qt's cache; only the id is kept.
            m_children.append(QAccessible::registerAccessibleInterface(segment));
        }
        return QAccessible::accessibleInterface(m_children[index]);
    }
    // Searches only the segments made so far; others have no interface to compare.
    int indexOfChild(const QAccessibleInterface *child) const override {
        for (int i = 0; i < m_children.size(); ++i)
            if (QAccessible::accessibleInterface(m_children[i]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        // Readers pass screen coordinates, while the rectangles are relative to the control.
        const QPoint local = control()->mapFromGlobal(QPoint(x, y));
        const QList<QRectF> rects = control()->segmentRectsNow();
        for (int i = 0; i < rects.size(); ++i)
            if (rects[i].contains(local))
                return child(i);
        return nullptr;
    }

private:
    Segmented *control() const { return static_cast<Segmented *>(widget()); }
    mutable QList<QAccessible::Id> m_children;
};

QAccessibleInterface *segmentedAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String(Segmented::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new SegmentedAccessible(static_cast<Segmented *>(object));
    // Null lets Qt go on to other factories and base classes.
    return nullptr;
}

} // namespace

Segmented::Segmented(const QList<Option> &options, const QVariant &selection, QWidget *parent)
    : ThemedWidget(parent), m_options(options), m_selection(selection) {
    // The static initialiser runs once per process, so the factory is installed with the first
    // control and not again for later ones.
    static const bool accessible = (QAccessible::installFactory(&segmentedAccessible), true);
    Q_UNUSED(accessible);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

// The selection is left alone: if its value is not among the new options, no segment is drawn as
// selected. The scroll is clamped so that a shorter row is not left shifted past its end.
void Segmented::setOptions(const QList<Option> &options) {
    m_options = options;
    clampScroll();
    updateGeometry();
    update();
}

void Segmented::setSelection(const QVariant &value) {
    if (value == m_selection)
        return;
    m_selection = value;
    // The selected label uses a heavier font, so a new selection can change the width of the row.
    updateGeometry();
    update();
}

QFont Segmented::labelFont(bool selected) const {
    return theme().scaledFont(13, uiScale(), selected ? QFont::DemiBold : QFont::Normal,
                              std::nullopt, ThemeFontRole::body);
}

// Each label is measured in the weight it is painted with, and rounded up so that a text 41.2 wide
// gets 42.
QList<QSizeF> Segmented::labelSizes() const {
    const QFontMetricsF regular(labelFont(false)), bold(labelFont(true));
    QList<QSizeF> sizes;
    for (const auto &o : m_options) {
        const QFontMetricsF &fm = o.first == m_selection ? bold : regular;
        sizes.append(QSizeF(std::ceil(fm.horizontalAdvance(o.second)), std::ceil(fm.height())));
    }
    return sizes;
}

QList<QRectF> Segmented::segmentRectsNow() const {
    QList<QRectF> rects = segmentRects(labelSizes(), metrics());
    for (auto &r : rects)
        r.translate(-m_scroll, 0);
    return rects;
}

QSize Segmented::sizeHint() const {
    // toSize() rounds to nearest, turning 100.4 into 100; the added pixel keeps the track from
    // being cut.
    return segmentedTrackSize(labelSizes(), metrics()).toSize() + QSize(1, 1);
}

QSize Segmented::minimumSizeHint() const {
    const QSize full = sizeHint();
    // Below its full width the row scrolls, so it may shrink to 80 × scale: at scale 1.5 a 300
    // wide row may go down to 120, while one of 60 keeps its 60.
    return QSize(std::min(full.width(), static_cast<int>(80 * uiScale())), full.height());
}

void Segmented::clampScroll() {
    const double full = segmentedTrackSize(labelSizes(), metrics()).width();
    // A 300 wide track in a 200 wide control scrolls from 0 to 100. The inner maximum gives 0 when
    // everything fits, and keeps the upper bound from dropping below the lower one, which
    // std::clamp does not allow.
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, full - width()));
}

void Segmented::resizeEvent(QResizeEvent *event) {
    ThemedWidget::resizeEvent(event);
    clampScroll();
}

void Segmented::themeChanged() {
    // Fonts and metrics follow the theme, so the old offset may lie beyond the new track.
    clampScroll();
    ThemedWidget::themeChanged();
}

void Segmented::paintEvent(QPaintEvent *) {
    const AppThemeDefinition &t = theme();
    const SegmentedMetrics m = metrics();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF track = QRectF(rect());
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, m.outerRadius, m.outerRadius);
    p.fillPath(trackPath, t.color.surfaceAltColor());

    p.save();
    // Keeps scrolled segments inside the rounded ends of the track; lifted before the outline is
    // drawn.
    p.setClipPath(trackPath);
    const QList<QRectF> rects = segmentRectsNow();
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        // Relies on segmentRects() returning one rectangle per label, in option order.
        const QRectF r = rects[i];
        const bool selected = m_options[i].first == m_selection;
        QColor textColor = t.color.textColor();
        if (selected) {
            QPainterPath bg;
            switch (m.look) {
            case SegmentedLook::pill:
                // Half the height as radius gives fully round ends.
                bg.addRoundedRect(r, r.height() / 2, r.height() / 2);
                p.fillPath(bg, t.color.accentColor());
                textColor = t.color.onAccentColor();
                break;
            case SegmentedLook::square:
                bg.addRoundedRect(r, m.selectedRadius, m.selectedRadius);
                p.fillPath(bg, t.color.accentColor());
                textColor = t.color.onAccentColor();
                break;
            // The fill is only a faint accent tint, so the text takes the accent colour itself,
            // not the one meant for a solid accent.
            case SegmentedLook::underline: {
                bg.addRoundedRect(r, m.innerRadius, m.innerRadius);
                p.fillPath(bg, tokenColor(t.color.accent, 0.14));
                // Inset on both sides: a segment 60 wide with an inset of 8 gets a bar of 44.
                const QRectF bar(r.left() + m.underlineInset, r.bottom() - m.underlineHeight,
                                 r.width() - 2 * m.underlineInset, m.underlineHeight);
                p.fillRect(bar, t.color.accentColor());
                textColor = t.color.accentColor();
                break;
            }
            case SegmentedLook::standard:
                bg.addRoundedRect(r, m.innerRadius, m.innerRadius);
                p.fillPath(bg, t.color.accentColor());
                textColor = t.color.onAccentColor();
                break;
            }
        }
        p.setFont(labelFont(selected));
        p.setPen(textColor);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_options[i].second);
    }
    p.restore();

    QPen pen(t.color.borderColor(), m.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // A stroke is centred on its path, so the path moves in by half the width; otherwise the
    // widget's edge would cut off the outer half.
    const double half = m.strokeWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(track.adjusted(half, half, -half, -half), m.outerRadius, m.outerRadius);
    p.strokePath(outline, pen);
    // The whole row is one stop: Left and Right choose within it.
    if (platform::focusShown(this))
        platform::paintFocusRing(p, track, m.outerRadius, t.color.accentColor(), uiScale());
}

void Segmented::activate(qsizetype index) {
    if (index < 0 || index >= m_options.size())
        return;
    // Copied out, so a slot that replaces the options cannot pull the value away. Choosing the
    // selected segment again still emits, though setSelection() then does nothing.
    const QVariant value = m_options[index].first;
    setSelection(value);
    emit activated(value);
}

void Segmented::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The release position decides; a release between segments chooses nothing.
    const QList<QRectF> rects = segmentRectsNow();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(event->position())) {
            activate(i);
            return;
        }
    }
}

void Segmented::keyPressEvent(QKeyEvent *event) {
    const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
    // Other keys, and arrows held with a modifier, go to the base class.
    if (step == 0 || m_options.isEmpty() || event->modifiers() != Qt::NoModifier) {
        ThemedWidget::keyPressEvent(event);
        return;
    }
    // Stays -1 when the selection matches no option.
    qsizetype current = -1;
    for (qsizetype i = 0; i < m_options.size(); ++i)
        if (m_options[i].first == m_selection)
            current = i;
    // Without a current segment, Right starts at the first and Left at the last. The ends do not
    // wrap: with three options, Right on index 2 is clamped to 2, equals the current one and emits
    // nothing.
    const qsizetype next = current < 0
                               ? (step > 0 ? 0 : m_options.size() - 1)
                               : std::clamp<qsizetype>(current + step, 0, m_options.size() - 1);
    if (next != current)
        activate(next);
}

void Segmented::wheelEvent(QWheelEvent *event) {
    const QPoint delta = event->angleDelta();
    // Horizontal movement wins; otherwise a vertical wheel moves the row sideways.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    const double before = m_scroll;
    // One common wheel notch is 120 units, so turning it down (-120) moves the offset by 30 pixels
    // towards the end.
    m_scroll -= step / 4.0;
    clampScroll();
    if (m_scroll != before) {
        update();
        event->accept();
    } else {
        // With nothing left to scroll, the event is passed on, so a scrolling parent can use it.
        event->ignore();
    }
}

} // namespace hqxthemekit
