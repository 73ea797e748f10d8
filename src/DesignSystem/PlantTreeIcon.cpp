/*
 * Builds the plant as a list of coloured paths and renders that list into a cached pixmap.
 * plantShapes lays everything out on a grid of 32 × 32 units centred in the box, and its list is
 * in painting order, so later shapes cover earlier ones. plantPixmap paints the list on a cache
 * miss; the widget's paintEvent only fetches the pixmap and draws it. The cache is static, so
 * callers with the same level, size, ground, colour and pixel ratio share one pixmap.
 */
#include "DesignSystem/PlantTreeIcon.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace designsystem {

namespace {

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// A leaf from `base` to `tip`: two quadratic curves whose control points sit at the midpoint
// moved by +d and -d.
QPainterPath lens(QPointF base, QPointF tip, QPointF d) {
    // A quadratic curve reaches only halfway to its control point, so the leaf is as wide at its
    // middle as d is long.
    const QPointF mid = (base + tip) / 2;
    QPainterPath path(base);
    path.quadTo(mid + d, tip);
    path.quadTo(mid - d, base);
    return path;
}

QPainterPath circle(QPointF centre, double r) {
    QPainterPath path;
    path.addEllipse(centre, r, r);
    return path;
}

} // namespace

double plantStemHeight(int level) {
    static constexpr double heights[] = {8.5, 11.5, 13.5, 15.0, 15.5};
    return heights[std::clamp(level, 1, 5) - 1];
}

std::vector<PlantShape> plantShapes(int level, double W, double H, bool showGround,
                                    const QColor &dimmed) {
    const int L = std::clamp(level, 0, 5);
    const QColor leaf = L == 0 ? withOpacity(dimmed, 0.45) : rgb(0.19, 0.72, 0.45);
    const QColor ground = L == 0 ? withOpacity(dimmed, 0.4) : rgb(0.16, 0.64, 0.40);
    const QColor blossom = rgb(0.98, 0.74, 0.16);
    const QColor centreColor = rgb(0.93, 0.46, 0.16);

    // A 64 × 48 box gives u = 1.5, ox = 8 and oy = 0, which puts the plant's axis at x = 32 and
    // the ground at y = 39.75.
    const double u = std::min(W, H) / 32;
    const double ox = (W - 32 * u) / 2;
    const double oy = (H - 32 * u) / 2;
    const double cx = ox + 16 * u;
    const double gy = oy + 26.5 * u;

    std::vector<PlantShape> out;
    auto fill = [&](QPainterPath path, QColor color) {
        path.setFillRule(Qt::WindingFill);
        out.push_back({std::move(path), false, color, 0});
    };
    if (showGround) {
        QPainterPath hill(QPointF(ox + 5.5 * u, gy));
        hill.quadTo(QPointF(cx, gy - 1.6 * u), QPointF(ox + 26.5 * u, gy));
        // The lower bound of 1.8 keeps the line from thinning out in small boxes: at 16 × 16, u is
        // 0.5 and 2.4 u would be 1.2.
        out.push_back({hill, true, ground, std::max(2.4 * u, 1.8)});
    }
    if (L == 0) {
        QPainterPath seed;
        // The seed's lower edge is 0.8 u above the ends of the ground line, just where the hill's
        // curve peaks, halfway to its control point.
        seed.addEllipse(QRectF(cx - 3.2 * u, gy - 5.2 * u, 6.4 * u, 4.4 * u));
        fill(seed, leaf);
        return out;
    }

    const double h = plantStemHeight(L);
    const double top = gy - h * u;
    QPainterPath stem(QPointF(cx, gy - 0.5 * u));
    stem.lineTo(QPointF(cx, top));
    out.push_back({stem, true, leaf, std::max(2.3 * u, 1.8)});

    // The lower leaves rise with the stem only up to 6.2 units: level 1 gets 0.55 × 8.5 = 4.675,
    // while level 2 would get 6.325 and is capped, as are the taller stems.
    const double v = gy - std::min(0.55 * h, 6.2) * u;
    const double f = L == 1 ? 5.2 : 6.4;
    const QPointF p(cx, v);
    // Each offset is perpendicular to its leaf and 0.48 of its length, as 0.264 = 0.48 × 0.55. If
    // the slope of a tip changes, its offset must change too for the leaf to stay symmetrical.
    fill(lens(p, QPointF(cx - f * u, v - 0.55 * f * u), QPointF(0.264 * f * u, -0.48 * f * u)),
         leaf);
    fill(lens(p, QPointF(cx + f * u, v - 0.55 * f * u), QPointF(0.264 * f * u, 0.48 * f * u)),
         leaf);

    if (L <= 2) {
        const double r = (L == 1 ? 2.5 : 3.2) * u;
        QPainterPath bud;
        bud.addEllipse(QRectF(cx - r, top - 1.4 * r, 2 * r, 2.2 * r));
        fill(bud, blossom);
        return out;
    }

    const QPointF q(cx, top + 4.2 * u);
    // The same proportion for leaves 5.4 units across and 3.2 up: 1.536 = 0.48 × 3.2 and 2.592 =
    // 0.48 × 5.4.
    fill(lens(q, QPointF(cx - 5.4 * u, top + 1.0 * u), QPointF(1.536 * u, -2.592 * u)), leaf);
    fill(lens(q, QPointF(cx + 5.4 * u, top + 1.0 * u), QPointF(1.536 * u, 2.592 * u)), leaf);

    const QPointF stemTop(cx, top);
    if (L == 3) {
        for (QPointF off : {QPointF(-2, -1.6), QPointF(2, -1.6), QPointF(0, -3.2)})
            fill(circle(stemTop + off * u, 2.4 * u), blossom);
        fill(circle(QPointF(cx, top - 2 * u), 1.7 * u), centreColor);
    } else if (L == 4) {
        for (QPointF off : {QPointF(-2.6, -1.2), QPointF(2.6, -1.2), QPointF(-1.5, -3.6),
                            QPointF(1.5, -3.6), QPointF(0, -2.0)})
            fill(circle(stemTop + off * u, 2.9 * u), blossom);
        fill(circle(QPointF(cx, top - 2 * u), 1.7 * u), centreColor);
    } else {
        const QPointF c(cx, top - 2.4 * u);
        // Five circles 72 degrees apart; y grows downwards, so -90 is the one straight above the
        // centre.
        for (double degrees : {-90.0, -18.0, 54.0, 126.0, 198.0}) {
            const double a = degrees * std::numbers::pi / 180;
            fill(circle(c + QPointF(std::cos(a), std::sin(a)) * 3.4 * u, 3 * u), blossom);
        }
        fill(circle(c, 2.3 * u), centreColor);
    }
    return out;
}

QPixmap plantPixmap(int level, double width, double height, bool showGround, const QColor &dimmed,
                    double devicePixelRatio) {
    const int L = std::clamp(level, 0, 5);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(L)
                            .arg(width)
                            .arg(height)
                            .arg(showGround)
                            .arg(dimmed.rgba(), 8, 16)
                            .arg(devicePixelRatio);
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Rounded up to whole device pixels so that no edge is cut: 27.2 at a ratio of 2 needs 55. The
    // minimum of 1 × 1 below avoids a null pixmap, which QPainter cannot paint on.
    const QSize px(int(std::ceil(width * devicePixelRatio)),
                   int(std::ceil(height * devicePixelRatio)));
    QPixmap pm(px.expandedTo(QSize(1, 1)));
    // Set before painting, so that the painter works in logical coordinates, the ones plantShapes
    // uses.
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        for (const PlantShape &s : plantShapes(L, width, height, showGround, dimmed)) {
            if (s.stroke)
                p.strokePath(
                    s.path, QPen(s.color, s.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            else
                p.fillPath(s.path, s.color);
        }
    }
    cache.insert(key, pm);
    return pm;
}

QString plantAccessibleName(int level) {
    if (level < 1)
        return QString::fromStdString(l10n::tr("Chưa gặp"));
    return QString::fromStdString(l10n::tr("Mức thuộc %lld trên 5", {std::min(level, 5)}));
}

PlantTreeIcon::PlantTreeIcon(int level, double width, double height, bool showGround,
                             QWidget *parent)
    : QWidget(parent), level_(level), width_(width), height_(height), showGround_(showGround) {
    setFixedSize(int(std::ceil(width)), int(std::ceil(height)));
    setAccessibleName(plantAccessibleName(level));
    tracker_ = new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *) { update(); });
}

void PlantTreeIcon::setLevel(int level) {
    if (level == level_)
        return;
    level_ = level;
    setAccessibleName(plantAccessibleName(level));
    update();
}

QSize PlantTreeIcon::sizeHint() const {
    return QSize(int(std::ceil(width_)), int(std::ceil(height_)));
}

void PlantTreeIcon::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QColor dimmed = tracker_->context()->theme().color.textSecondaryColor();
    p.drawPixmap(QPointF(0, 0),
                 plantPixmap(level_, width_, height_, showGround_, dimmed, devicePixelRatioF()));
}

} // namespace designsystem
