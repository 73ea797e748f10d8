/*
 * Places and paints the home page's own pieces so that cards are spaced by their visible faces,
 * not by the larger widgets that leave room for shadows. FaceStack does the placing: arrange both
 * measures a height and sets geometry, so the two agree. CardPair drives a FaceStack and chooses
 * between a row and a column at each resize or change of outsets. Outsets are kept as copies, so
 * the owner has to pass new ones when the theme or interface size changes. The card and button
 * classes add their own painting and pressing.
 */
#include "Features/Home/HomeParts.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/PlantTreeIcon.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"

namespace home {

using hqxthemekit::ThemeContext;
using hqxthemekit::tokenColor;

QMargins cardOutsets(const QWidget *context) {
    const ThemeContext *c = ThemeContext::of(context);
    // Every card of the page is an undecorated card's frame: the theme's decorations count in
    // anyway.
    hqxthemekit::CardStyle style =
        hqxthemekit::cardStyle(c->theme(), c->uiScale(), std::nullopt, false);
    return hqxthemekit::cardOutsets(c->theme(), c->uiScale(), style).toMargins();
}

FaceStack::FaceStack(Qt::Orientation orientation, int gap, QWidget *parent)
    : QLayout(parent), orientation_(orientation), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
}

FaceStack::~FaceStack() {
    // The layout owns its items but not their widgets: deleting a QWidgetItem leaves the widget to
    // its parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// Hides QLayout::addWidget so that a widget comes with its outsets. The widget goes to the
// layout's parent widget, while the QWidgetItem made here stays with the layout until takeAt hands
// it out.
void FaceStack::addWidget(QWidget *widget, QMargins outsets, int fixedWidth) {
    addChildWidget(widget);
    entries_.append({new QWidgetItem(widget), outsets, fixedWidth});
    invalidate();
}

void FaceStack::setOrientation(Qt::Orientation orientation) {
    orientation_ = orientation;
    invalidate();
}

void FaceStack::setGap(int gap) {
    gap_ = gap;
    invalidate();
}

void FaceStack::setFixedWidth(QWidget *widget, int fixedWidth) {
    for (Entry &e : entries_)
        if (e.item->widget() == widget)
            e.fixedWidth = fixedWidth;
    invalidate();
}

void FaceStack::setOutsets(QWidget *widget, QMargins outsets) {
    for (Entry &e : entries_)
        if (e.item->widget() == widget)
            e.outsets = outsets;
    invalidate();
}

void FaceStack::addItem(QLayoutItem *item) {
    entries_.append({item, {}, -1});
}

int FaceStack::count() const {
    return int(entries_.size());
}

QLayoutItem *FaceStack::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

// Passes ownership of the item to the caller. An index out of range gives null, which is what ends
// the destructor's loop.
QLayoutItem *FaceStack::takeAt(int index) {
    if (index < 0 || index >= entries_.size())
        return nullptr;
    return entries_.takeAt(index).item;
}

// Wrapped text grows taller as it narrows, so such items are asked at the width they will get. The
// minimum height is a floor: a hint of 40 with a minimum of 52 gives 52.
int FaceStack::heightAt(const QLayoutItem *item, int width) {
    const int h =
        item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(h, item->minimumSize().height());
}

// With apply false this is a dry run for heightForWidth; with apply true it also moves the items.
// The height of rect is not read, so both give the same result at the same width.
int FaceStack::arrange(const QRect &rect, bool apply) const {
    QList<const Entry *> shown;
    // Hidden widgets report themselves as empty and drop out before any gap is added, so hiding a
    // card also closes the space around it.
    for (const Entry &e : entries_)
        if (!e.item->isEmpty())
            shown.append(&e);
    if (shown.isEmpty())
        return 0;
    if (orientation_ == Qt::Vertical) {
        int y = rect.y();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // With a gap of 16, 10 below the upper face and 8 above the lower one, y moves by -2:
            // the widgets overlap by 2 while the faces stand 16 apart.
            if (i > 0)
                y += gap_ - shown[i - 1]->outsets.bottom() - shown[i]->outsets.top();
            const int h = heightAt(shown[i]->item, rect.width());
            if (apply)
                shown[i]->item->setGeometry(QRect(rect.x(), y, rect.width(), h));
            y += h;
        }
        return y - rect.y();
    }
    // The width the faces and gaps leave to the items that share it.
    int fixed = 0, sharing = 0, overlap = 0;
    // overlap sums how far neighbouring outsets reach beyond the gap, and is negative where the
    // gap is larger.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i]->fixedWidth >= 0)
            fixed += shown[i]->fixedWidth;
        else
            ++sharing;
        if (i > 0)
            overlap += shown[i - 1]->outsets.right() + shown[i]->outsets.left() - gap_;
    }
    // In a row 820 wide with outsets of 10 at each side, a gap of 16 and one widget fixed at 380,
    // overlap is 20 - 16 = 4 and the other widget gets 820 - 380 + 4 = 444. The second then starts
    // at 440 and ends at 820. The bound of 0 keeps a row too narrow for its fixed items from
    // giving negative widths.
    const int share = sharing ? std::max(0, (rect.width() - fixed + overlap) / sharing) : 0;
    int x = rect.x(), height = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i > 0)
            x += gap_ - shown[i - 1]->outsets.right() - shown[i]->outsets.left();
        const int w = shown[i]->fixedWidth >= 0 ? shown[i]->fixedWidth : share;
        const int h = heightAt(shown[i]->item, w);
        if (apply)
            shown[i]->item->setGeometry(QRect(x, rect.y(), w, h));
        height = std::max(height, h);
        x += w;
    }
    return height;
}

int FaceStack::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize FaceStack::sizeHint() const {
    int width = 0;
    for (const Entry &e : entries_)
        if (!e.item->isEmpty())
            width = orientation_ == Qt::Vertical ? std::max(width, e.item->sizeHint().width())
                                                 : width + e.item->sizeHint().width() + gap_;
    return {width, heightForWidth(width)};
}

// The height stays 0 because it depends on the width, which heightForWidth answers. In a row, the
// -1 of a sharing item loses to the widget's own minimum.
QSize FaceStack::minimumSize() const {
    int width = 0;
    for (const Entry &e : entries_)
        if (!e.item->isEmpty())
            width = orientation_ == Qt::Vertical
                        ? std::max(width, e.item->minimumSize().width())
                        : width + std::max(e.fixedWidth, e.item->minimumSize().width());
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), 0};
}

void FaceStack::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

CardPair::CardPair(QWidget *first, QWidget *second, double firstMin, double secondWidth,
                   double spacing, QMargins outsets, QWidget *parent)
    : QWidget(parent), box_(new FaceStack(Qt::Vertical, 0, this)), second_(second),
      outsets_(outsets), firstMin_(firstMin), secondWidth_(secondWidth), spacing_(spacing) {
    box_->addWidget(first, outsets);
    box_->addWidget(second, outsets);
}

// Both cards are taken to have the same outsets. apply runs again because the outsets decide the
// room for the faces, and so whether the pair still fits.
void CardPair::setOutsets(QMargins outsets) {
    outsets_ = outsets;
    for (int i = 0; i < box_->count(); ++i)
        if (QWidget *w = box_->itemAt(i)->widget())
            box_->setOutsets(w, outsets);
    apply(width());
}

// With 400, 16 and 360 the limit is 776 pixels at k = 1 and 970 at k = 1.25; a width exactly on
// the limit fits.
bool CardPair::fits(double width, double k, double firstMin, double secondWidth, double spacing) {
    return width >= (firstMin + spacing + secondWidth) * k;
}

void CardPair::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    apply(width());
}

void CardPair::apply(int width) {
    const double k = ThemeContext::of(this)->uiScale();
    const QMargins out = outsets_;
    // The faces decide: the pair's width less the room outside the outer faces.
    const bool side = fits(width - out.left() - out.right(), k, firstMin_, secondWidth_, spacing_);
    // Gap and fixed width are set before the early return, since a new scale or new outsets can
    // alter them while the arrangement stays. The stack counts whole widgets, so a face of 360
    // with 10 at each side is passed as 380.
    box_->setGap(int(std::round(spacing_ * k)));
    box_->setFixedWidth(second_,
                        side ? int(std::round(secondWidth_ * k)) + out.left() + out.right() : -1);
    if (side == sideBySide_ && box_->orientation() == (side ? Qt::Horizontal : Qt::Vertical))
        return;
    sideBySide_ = side;
    box_->setOrientation(side ? Qt::Horizontal : Qt::Vertical);
}

OutlinedCard::OutlinedCard(bool outlined, QWidget *parent)
    : ThemedCard(std::nullopt, false, parent), outlined_(outlined) {}

void OutlinedCard::paintEvent(QPaintEvent *event) {
    ThemedCard::paintEvent(event);
    if (!outlined_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = theme().radius.card * uiScale();
    QPainterPath path;
    // The 2 px pen is centred on its path, so moving the path in by 1 keeps the whole line inside
    // the face.
    path.addRoundedRect(faceRect().adjusted(1, 1, -1, -1), r, r);
    p.strokePath(path, QPen(theme().color.accentColor(), 2));
}

PressableCard::PressableCard(QWidget *parent) : ThemedCard(std::nullopt, false, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    designsystem::setAccessibleRole(this, QAccessible::Button);
}

// Qt sends the release to the widget that took the press, wherever the pointer is by then, so the
// position is checked here and letting go outside cancels the press.
void PressableCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    ThemedCard::mouseReleaseEvent(event);
}

// Space is the one key that presses the card; the others, Return among them, go on to the base
// class.
void PressableCard::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    ThemedCard::keyPressEvent(event);
}

void PressableCard::paintEvent(QPaintEvent *event) {
    ThemedCard::paintEvent(event);
    QPainter p(this);
    designsystem::paintFocusRing(p, this, faceRect(), theme().radius.card * uiScale());
}

GardenStageButton::GardenStageButton(int stage, const QString &count, const QString &caption,
                                     QWidget *parent)
    : QAbstractButton(parent), stage_(stage), caption_(caption) {
    setText(count);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(count + QStringLiteral(" · ") + caption);
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        hint_.reset();
        updateGeometry();
        update();
    });
}

// The cache is keyed by the text, so setText leads to a new measurement. The caption is set once,
// in the constructor, and needs no key.
QSize GardenStageButton::sizeHint() const {
    // Asked for by the garden's grid at every width it tries: measured once per look.
    if (!hint_ || hint_->first != text())
        hint_.emplace(text(), measure());
    return hint_->second;
}

// Adds up the paddings that paintEvent uses, so a change has to be made in both. At k = 1 a text
// 60 wide gives 8 + 24 + 8 + 60 + 8 = 108; rounding up keeps a lost fraction from eliding the
// text.
QSize GardenStageButton::measure() const {
    const ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    const QFontMetricsF count(
        c->sz(13, QFont::DemiBold, std::nullopt, hqxthemekit::ThemeFontRole::body));
    const QFontMetricsF caption(
        c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
    const double textWidth =
        std::max(count.horizontalAdvance(text()), caption.horizontalAdvance(caption_));
    const double w = 8 * k + 24 * k + 8 * k + textWidth + 8 * k;
    const double h = 6 * k + std::max(32 * k, count.height() + 2 + caption.height()) + 6 * k;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

// A width of 0 lets a layout squeeze the button below its text, which paintEvent then elides; the
// height is not given up.
QSize GardenStageButton::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void GardenStageButton::paintEvent(QPaintEvent *) {
    const ThemeContext *c = tracker_->context();
    const auto &t = c->theme();
    const double k = c->uiScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(face, 8 * k, 8 * k);
    p.fillPath(shape, tokenColor(t.color.surfaceAlt, isDown() ? 0.9 : 0.6));
    p.strokePath(shape, QPen(tokenColor(t.color.border, 0.8), 1));
    designsystem::paintFocusRing(p, this, face, 8 * k);

    const double plantW = 24 * k, plantH = 32 * k;
    const QPointF plantAt(8 * k, (height() - plantH) / 2);
    p.drawPixmap(plantAt,
                 designsystem::plantPixmap(stage_, plantW, plantH, true,
                                           t.color.textSecondaryColor(), devicePixelRatioF()));

    const QFont countFont =
        c->sz(13, QFont::DemiBold, std::nullopt, hqxthemekit::ThemeFontRole::body);
    const QFont captionFont =
        c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
    const QFontMetricsF cm(countFont), sm(captionFont);
    const double x = plantAt.x() + plantW + 8 * k;
    const double textW = std::max(0.0, width() - x - 8 * k);
    const double top = (height() - (cm.height() + 2 + sm.height())) / 2;
    p.setFont(countFont);
    p.setPen(t.color.textColor());
    p.drawText(QRectF(x, top, textW, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cm.elidedText(text(), Qt::ElideRight, textW));
    p.setFont(captionFont);
    p.setPen(t.color.textSecondaryColor());
    p.drawText(QRectF(x, top + cm.height() + 2, textW, sm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(caption_, Qt::ElideRight, textW));
}

} // namespace home
