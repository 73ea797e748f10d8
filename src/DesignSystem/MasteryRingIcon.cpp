/*
 * Turns a mastery level and a box size into measures, texts and a painted ring with the plant in
 * its middle. The free functions clamp the level themselves, so the widget keeps the number it was
 * given and passes it to them at construction, on a change and at each paint. A theme change asks
 * only for a repaint, since the constructor fixes the size.
 */
#include "DesignSystem/MasteryRingIcon.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DesignSystem/PlantTreeIcon.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"
#include "Localization/Localization.h"
#include "Learner/MasteryV2/MasteryStage.h"

namespace designsystem {

// Level 3 at size 40 gives an arc of 0.6, a line of 3.4 and a plant side of 27.2. Below a size of
// about 25.9 the line stays at 2.2.
MasteryRingLook masteryRingLook(int level, double size) {
    MasteryRingLook look;
    look.level = std::clamp(level, 0, 5);
    look.fraction = look.level / 5.0;
    look.lineWidth = std::max(0.085 * size, 2.2);
    look.ring =
        level >= 5 ? QColor::fromRgbF(0.19f, 0.72f, 0.45f) : QColor::fromRgbF(0.96f, 0.72f, 0.15f);
    look.plantSide = 0.68 * size;
    return look;
}

QString masteryRingToolTip(int level) {
    // Level 0 is worded as 1/5 although its ring has no arc, and it returns before the stage
    // lookup.
    if (level <= 0)
        return QString::fromStdString(l10n::tr("Cụm mới · Mức thuộc 1/5 (Hạt)"));
    const int L = std::min(level, 5);
    const std::string stage =
        masteryv2::MasteryStage(static_cast<masteryv2::MasteryStage::Value>(L)).name();
    return QString::fromStdString(l10n::tr("Mức thuộc %lld/5 · %@ (Alt+1–5 để sửa)", {L, stage}));
}

QString masteryRingAccessibleName(int level) {
    return QString::fromStdString(
        l10n::tr("Mức thuộc %lld trên 5", {level <= 0 ? 1 : std::min(level, 5)}));
}

MasteryRingIcon::MasteryRingIcon(int level, double size, QWidget *parent)
    : QWidget(parent), level_(level), size_(size) {
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setToolTip(masteryRingToolTip(level));
    setAccessibleName(masteryRingAccessibleName(level));
    tracker_ = new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *) { update(); });
}

void MasteryRingIcon::setLevel(int level) {
    if (level == level_)
        return;
    level_ = level;
    setToolTip(masteryRingToolTip(level));
    setAccessibleName(masteryRingAccessibleName(level));
    update();
}

QSize MasteryRingIcon::sizeHint() const {
    return QSize(int(std::ceil(size_)), int(std::ceil(size_)));
}

void MasteryRingIcon::paintEvent(QPaintEvent *) {
    const MasteryRingLook l = masteryRingLook(level_, size_);
    const auto &c = tracker_->context()->theme().color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double half = l.lineWidth / 2;
    const QRectF box(0, 0, size_, size_);
    // A stroke lies half on each side of its path, so an inset of half a line keeps its outer edge
    // inside the box.
    const QRectF ring = box.adjusted(half, half, -half, -half);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceAltColor());
    p.drawEllipse(box);
    p.setBrush(Qt::NoBrush);
    p.setPen(
        QPen(hqxthemekit::tokenColor(c.border, 0.65), l.lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    // Level 0 leaves the bare track. Qt counts arc angles in sixteenths of a degree, so level 3
    // spans 0.6 × 360 × 16 = 3456.
    if (l.fraction > 0) {
        p.setPen(QPen(l.ring, l.lineWidth, Qt::SolidLine, Qt::RoundCap));
        // From twelve o'clock, clockwise (negative spans run clockwise in Qt).
        p.drawArc(ring, 90 * 16, -int(std::lround(l.fraction * 360 * 16)));
    }
    const QPointF corner((size_ - l.plantSide) / 2, (size_ - l.plantSide) / 2);
    p.drawPixmap(corner, plantPixmap(l.level, l.plantSide, l.plantSide, true,
                                     c.textSecondaryColor(), devicePixelRatioF()));
}

} // namespace designsystem
