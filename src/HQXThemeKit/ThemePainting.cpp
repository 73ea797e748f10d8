#include "HQXThemeKit/ThemePainting.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace hqxthemekit {
namespace {

QPainterPath roundedRect(const QRectF &r, double radius) {
    QPainterPath p;
    const double rr = std::min(radius, std::min(r.width(), r.height()) / 2);
    p.addRoundedRect(r, rr, rr);
    return p;
}

// One box blur pass over the alpha bytes of a row or column.
void boxBlurLine(uchar *data, int count, int step, int radius, std::vector<int> &tmp) {
    tmp.resize(count);
    for (int i = 0; i < count; ++i)
        tmp[i] = data[i * step];
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += tmp[std::clamp(i, 0, count - 1)];
    for (int i = 0; i < count; ++i) {
        data[i * step] = static_cast<uchar>(sum / window);
        sum += tmp[std::min(i + radius + 1, count - 1)] - tmp[std::max(i - radius, 0)];
    }
}

// Three box passes each way approximate a Gaussian blur.
void blurAlpha(QImage &alpha, int radius) {
    if (radius < 1)
        return;
    std::vector<int> tmp;
    const int w = alpha.width(), h = alpha.height();
    const int stride = static_cast<int>(alpha.bytesPerLine());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxBlurLine(alpha.scanLine(y), w, 1, radius, tmp);
        for (int x = 0; x < w; ++x)
            boxBlurLine(alpha.bits() + x, h, stride, radius, tmp);
    }
}

// Lines of a path made only of moveTo/lineTo pairs; empty when it holds anything else.
QList<QLineF> straightLines(const QPainterPath &path) {
    QList<QLineF> lines;
    const int n = path.elementCount();
    for (int i = 0; i + 1 < n; i += 2) {
        const auto a = path.elementAt(i), b = path.elementAt(i + 1);
        if (!a.isMoveTo() || !b.isLineTo() || (i + 2 < n && !path.elementAt(i + 2).isMoveTo()))
            return {};
        lines.append(QLineF(a.x, a.y, b.x, b.y));
    }
    return n % 2 == 0 ? lines : QList<QLineF>{};
}

// Subpaths of a path of closed curves (dots).
QList<QPainterPath> subpaths(const QPainterPath &path) {
    QList<QPainterPath> out;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const auto e = path.elementAt(i);
        if (e.isMoveTo()) {
            out.append(QPainterPath(QPointF(e.x, e.y)));
        } else if (e.isLineTo()) {
            out.last().lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < n) {
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            out.last().cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
            i += 2;
        }
    }
    return out;
}

// Smallest gap between distinct sorted values (infinity for fewer than two).
double minGap(QList<double> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    double gap = std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < v.size(); ++i)
        gap = std::min(gap, v[i] - v[i - 1]);
    return gap;
}

// A grid of full-length lines at every multiple of one step each way, from 0: one cell drawn in
// the opaque colour, laid at the colour's opacity, repeated over the area. The same picture as
// the one path (lines meet without doubling), as every line lies on the cell repeat.
bool paintGridTiles(QPainter &p, const PatternShape &s, const QList<QRectF> &rects) {
    QList<double> xs, ys;
    double right = 0, bottom = 0;
    const double half = s.lineWidth / 2;
    for (const auto &r : rects) {
        if (r.height() == s.lineWidth && r.width() != s.lineWidth) {
            if (r.left() != 0)
                return false;
            ys.append(r.top() + half);
            right = r.right();
        } else {
            if (r.top() != 0)
                return false;
            xs.append(r.left() + half);
            bottom = r.bottom();
        }
    }
    if (xs.size() < 2 || ys.size() < 2)
        return false;
    const double stepX = xs[1] - xs[0], stepY = ys[1] - ys[0];
    for (qsizetype i = 0; i < xs.size(); ++i)
        if (xs[i] != i * stepX)
            return false;
    for (qsizetype i = 0; i < ys.size(); ++i)
        if (ys[i] != i * stepY)
            return false;
    const double dpr = p.device()->devicePixelRatioF();
    const double cellW = stepX * dpr, cellH = stepY * dpr;
    if (cellW != std::round(cellW) || cellH != std::round(cellH) ||
        !p.worldTransform().isIdentity())
        return false;
    // The cell holds the lines at its left and top edges, wrapped round so that the half of a
    // line left of 0 lands at the cell's far edge.
    QImage cell(static_cast<int>(cellW), static_cast<int>(cellH),
                QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    QColor opaque = s.color;
    opaque.setAlpha(255);
    {
        QPainter cp(&cell);
        cp.setRenderHint(QPainter::Antialiasing, true);
        cp.scale(dpr, dpr);
        for (const double x : {0.0, stepX})
            cp.fillRect(QRectF(x - half, 0, s.lineWidth, stepY), opaque);
        QImage rows(cell.size(), QImage::Format_ARGB32_Premultiplied);
        rows.fill(Qt::transparent);
        QPainter rp(&rows);
        rp.setRenderHint(QPainter::Antialiasing, true);
        rp.scale(dpr, dpr);
        for (const double y : {0.0, stepY})
            rp.fillRect(QRectF(0, y - half, stepX, s.lineWidth), opaque);
        rp.end();
        cp.resetTransform();
        cp.drawImage(0, 0, rows); // opaque over opaque: crossings stay single
    }
    QImage faded(cell.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    {
        QPainter fp(&faded);
        fp.setOpacity(s.color.alphaF());
        fp.drawImage(0, 0, cell);
    }
    QPixmap tile = QPixmap::fromImage(faded);
    tile.setDevicePixelRatio(dpr);
    p.save();
    p.setClipRect(QRectF(-half, -half, right + half, bottom + half), Qt::IntersectClip);
    p.drawTiledPixmap(QRectF(0, 0, right + half, bottom + half), tile);
    p.restore();
    return true;
}

// Shapes with many parts (grids, scan lines, dot screens) are drawn part by part: straight lines
// as rectangles, equal dots stamped from one drawing. Parts that may meet are drawn in the opaque
// colour on a layer laid down at the colour's opacity, so that no spot shows twice: the same
// picture as filling or stroking the one path, far faster.
bool paintManyParts(QPainter &p, const PatternShape &s) {
    // A grid of a few dozen lines across a window already costs more as one stroke.
    if (s.path.elementCount() < 20 || s.kind == PatternShape::Kind::radialFill || !p.device())
        return false;
    QList<QRectF> rects;       // stroke: the lines as rectangles
    QList<QPainterPath> parts; // fill
    bool overlap = true;
    if (s.kind == PatternShape::Kind::stroke) {
        const QList<QLineF> lines = straightLines(s.path);
        if (lines.isEmpty())
            return false;
        const double half = s.lineWidth / 2;
        bool horizontal = true, vertical = true;
        QList<double> ys, xs;
        for (const auto &l : lines) {
            if (l.y1() == l.y2()) {
                rects.append(
                    QRectF(std::min(l.x1(), l.x2()), l.y1() - half, std::abs(l.dx()), s.lineWidth));
                vertical = false;
                ys.append(l.y1());
            } else if (l.x1() == l.x2()) {
                rects.append(
                    QRectF(l.x1() - half, std::min(l.y1(), l.y2()), s.lineWidth, std::abs(l.dy())));
                horizontal = false;
                xs.append(l.x1());
            } else {
                return false;
            }
        }
        overlap =
            !((horizontal && minGap(ys) >= s.lineWidth) || (vertical && minGap(xs) >= s.lineWidth));
    } else {
        parts = subpaths(s.path);
        if (parts.isEmpty())
            return false;
    }

    QPaintDevice *device = p.device();
    const double dpr = device->devicePixelRatioF();
    const QTransform toDevice = p.worldTransform() * QTransform::fromScale(dpr, dpr);

    // Dots: one drawing stamped at whole-pixel distances; other parts drawn as paths.
    struct Stamp {
        QImage image;
        QPointF origin;
        QRectF first;
    };
    auto makeStamp = [&](const QColor &colour) {
        Stamp st;
        st.first = parts.first().boundingRect();
        const QRectF px = toDevice.mapRect(st.first);
        st.origin = QPointF(std::floor(px.left()) - 1, std::floor(px.top()) - 1);
        st.image = QImage(static_cast<int>(std::ceil(px.width())) + 3,
                          static_cast<int>(std::ceil(px.height())) + 3,
                          QImage::Format_ARGB32_Premultiplied);
        st.image.fill(Qt::transparent);
        QPainter sp(&st.image);
        sp.setRenderHint(QPainter::Antialiasing, true);
        sp.setTransform(toDevice * QTransform::fromTranslate(-st.origin.x(), -st.origin.y()));
        sp.fillPath(parts.first(), colour);
        sp.end();
        st.image.setDevicePixelRatio(dpr);
        return st;
    };
    auto stampOffset = [&](const Stamp &st, const QPainterPath &part) -> std::optional<QPointF> {
        const QRectF r = part.boundingRect();
        const QPointF d = toDevice.map(r.topLeft()) - toDevice.map(st.first.topLeft());
        const bool whole = std::abs(d.x() - std::round(d.x())) < 1e-6 &&
                           std::abs(d.y() - std::round(d.y())) < 1e-6 &&
                           std::abs(r.width() - st.first.width()) < 1e-9 &&
                           std::abs(r.height() - st.first.height()) < 1e-9;
        if (!whole)
            return std::nullopt;
        return QPointF((st.origin.x() + std::round(d.x())) / dpr,
                       (st.origin.y() + std::round(d.y())) / dpr);
    };
    if (!parts.isEmpty()) {
        const QRectF first = parts.first().boundingRect();
        QList<double> xs, ys;
        bool equal = true;
        for (const auto &part : parts) {
            const QRectF r = part.boundingRect();
            equal = equal && std::abs(r.width() - first.width()) < 1e-9 &&
                    std::abs(r.height() - first.height()) < 1e-9;
            xs.append(r.left());
            ys.append(r.top());
        }
        // Equal parts whose distinct positions are further apart than their size never meet.
        overlap = !(equal && minGap(xs) >= first.width() && minGap(ys) >= first.height());
    }

    auto draw = [&](QPainter &target, const QColor &colour) {
        target.save();
        target.setRenderHint(QPainter::Antialiasing, true);
        if (s.kind == PatternShape::Kind::stroke) {
            // Rectangles that differ by whole pixels look alike: draw each kind once and stamp.
            QHash<QString, QImage> stamps;
            const QTransform world = target.worldTransform();
            target.resetTransform();
            for (const auto &r : rects) {
                const QRectF d = toDevice.mapRect(r);
                const QPointF base(std::floor(d.left()), std::floor(d.top()));
                const QPointF phase = d.topLeft() - base;
                const QString key = QStringLiteral("%1 %2 %3 %4")
                                        .arg(d.width())
                                        .arg(d.height())
                                        .arg(phase.x())
                                        .arg(phase.y());
                auto it = stamps.find(key);
                if (it == stamps.end()) {
                    QImage img(static_cast<int>(std::ceil(phase.x() + d.width())) + 1,
                               static_cast<int>(std::ceil(phase.y() + d.height())) + 1,
                               QImage::Format_ARGB32_Premultiplied);
                    img.fill(Qt::transparent);
                    QPainter sp(&img);
                    sp.setRenderHint(QPainter::Antialiasing, true);
                    sp.fillRect(QRectF(phase, d.size()), colour);
                    sp.end();
                    img.setDevicePixelRatio(dpr);
                    it = stamps.insert(key, img);
                }
                target.drawImage(base / dpr, *it);
            }
            target.setTransform(world);
        } else {
            const Stamp st = makeStamp(colour);
            const QTransform world = target.worldTransform();
            for (const auto &part : parts) {
                if (const auto at = stampOffset(st, part)) {
                    target.resetTransform();
                    target.drawImage(*at, st.image);
                } else {
                    target.setTransform(world);
                    target.fillPath(part, colour);
                }
            }
        }
        target.restore();
    };

    if (!overlap) {
        draw(p, s.color);
        return true;
    }
    if (s.kind == PatternShape::Kind::stroke && paintGridTiles(p, s, rects))
        return true;
    QImage layer(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QColor opaque = s.color;
    opaque.setAlpha(255);
    {
        QPainter lp(&layer);
        lp.setWorldTransform(p.worldTransform());
        draw(lp, opaque);
    }
    p.save();
    p.resetTransform();
    p.setOpacity(s.color.alphaF());
    p.drawImage(QPointF(0, 0), layer);
    p.restore();
    return true;
}

} // namespace

void paintPattern(QPainter &p, const QList<PatternShape> &shapes) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto &s : shapes) {
        if (paintManyParts(p, s))
            continue;
        switch (s.kind) {
        case PatternShape::Kind::fill:
            p.fillPath(s.path, s.color);
            break;
        case PatternShape::Kind::stroke: {
            QPen pen(s.color, s.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            p.strokePath(s.path, pen);
            break;
        }
        case PatternShape::Kind::radialFill: {
            QRadialGradient g(s.center, s.radius);
            QColor clear = s.color;
            clear.setAlpha(0);
            g.setColorAt(0, s.color);
            g.setColorAt(1, clear);
            p.fillPath(s.path, g);
            break;
        }
        }
    }
    p.restore();
}

void paintDecoration(QPainter &p, const QList<DecorationElement> &elements) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const auto &e : elements) {
        if (e.kind == DecorationElement::Kind::stroke) {
            QPen pen(e.fill, e.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            p.strokePath(e.path, pen);
            continue;
        }
        p.save();
        p.translate(e.center);
        p.rotate(e.rotation);
        const QRectF r(-e.size.width() / 2, -e.size.height() / 2, e.size.width(), e.size.height());
        if (e.fill.alpha() > 0) {
            if (e.cornerRadius > 0)
                p.fillPath(roundedRect(r, e.cornerRadius), e.fill);
            else
                p.fillRect(r, e.fill);
        }
        if (e.kind == DecorationElement::Kind::label) {
            const QFont font = makeThemeFont(e.font);
            p.setPen(e.textColor);
            p.setFont(font);
            p.drawText(r, Qt::AlignCenter, e.text);
        }
        p.restore();
    }
    p.restore();
}

QImage softShadow(const QSizeF &face, double radius, double blur, const QColor &color, double dpr,
                  double *margin) {
    static QCache<QString, QImage> cache(64 * 1024); // cost in kilobytes
    const double m = std::ceil(blur * 1.5) + 1;
    *margin = m;
    const QString key = QStringLiteral("%1x%2 r%3 b%4 c%5 d%6")
                            .arg(face.width())
                            .arg(face.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba(), 0, 16)
                            .arg(dpr);
    if (const QImage *hit = cache.object(key))
        return *hit;
    const QSize px(static_cast<int>(std::ceil((face.width() + 2 * m) * dpr)),
                   static_cast<int>(std::ceil((face.height() + 2 * m) * dpr)));
    QImage alpha(px, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.fillPath(roundedRect(QRectF(QPointF(m, m), face), radius), Qt::black);
    }
    blurAlpha(alpha, std::max(1, static_cast<int>(std::lround(blur * dpr / 2))));
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.drawImage(0, 0, alpha);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), color);
    }
    out.setDevicePixelRatio(dpr);
    cache.insert(key, new QImage(out), std::max<qsizetype>(1, out.sizeInBytes() / 1024));
    return out;
}

void paintSoftShadow(QPainter &p, const QRectF &face, double radius, double blur,
                     const QColor &color) {
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Columns and rows further than the corner and the blur's reach from every edge all look
    // alike: the shadow is drawn from that of a smaller face, its middle column and row
    // stretched over the rest. One small picture serves every card of the same look.
    const int boxRadius = std::max(1, static_cast<int>(std::lround(blur * dpr / 2)));
    const double corner = std::min(radius, std::min(face.width(), face.height()) / 2) * dpr;
    const double reach = corner + 3 * boxRadius + 3; // device pixels
    const int spareX = std::max(0, static_cast<int>(std::floor(face.width() * dpr - 2 * reach)));
    const int spareY = std::max(0, static_cast<int>(std::floor(face.height() * dpr - 2 * reach)));
    double m = 0;
    const QImage img = softShadow(QSizeF(face.width() - spareX / dpr, face.height() - spareY / dpr),
                                  radius, blur, color, dpr, &m);
    QPointF origin = face.topLeft() - QPointF(m, m);
    const QTransform &world = p.worldTransform();
    if ((spareX == 0 && spareY == 0) || world.type() > QTransform::TxTranslate) {
        p.drawImage(origin, img);
        return;
    }
    // On whole device pixels, so that every part lands where the others do.
    const QPointF device = world.map(origin) * dpr;
    origin = QPointF(std::floor(device.x() + 0.5), std::floor(device.y() + 0.5)) / dpr -
             QPointF(world.dx(), world.dy());
    // Source spans [0, c), [c, c + 1) stretched, [c + 1, end) of each axis; c lies in the
    // face's middle, at least the reach away from both edges.
    const int cx = static_cast<int>(std::floor((m + (face.width() - spareX / dpr) / 2) * dpr));
    const int cy = static_cast<int>(std::floor((m + (face.height() - spareY / dpr) / 2) * dpr));
    const int xs[] = {0, cx, cx + 1, img.width()};
    const int ys[] = {0, cy, cy + 1, img.height()};
    const int grow[] = {0, spareX, 0};
    const int growY[] = {0, spareY, 0};
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false); // the stretched spans are copies
    int dy = 0;
    for (int j = 0; j < 3; ++j) {
        const int h = ys[j + 1] - ys[j];
        int dx = 0;
        for (int i = 0; i < 3; ++i) {
            const int w = xs[i + 1] - xs[i];
            if (w > 0 && h > 0)
                p.drawImage(QRectF(origin.x() + (xs[i] + dx) / dpr, origin.y() + (ys[j] + dy) / dpr,
                                   (w + grow[i]) / dpr, (h + growY[j]) / dpr),
                            img, QRectF(xs[i], ys[j], w, h));
            dx += grow[i];
        }
        dy += growY[j];
    }
    p.restore();
}

void paintCard(QPainter &p, const QRectF &face, const AppThemeDefinition &t, const CardStyle &s,
               double k) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath shape = roundedRect(face, s.radius);
    const ThemeColorTokens &c = t.color;

    // Behind the card: a soft blurred shadow or a hard offset copy.
    if (s.shadow == ShadowLook::soft && s.shadowColor.alpha() > 0 && face.isValid()) {
        paintSoftShadow(p, face.translated(s.shadowOffset), s.radius, s.shadowBlur, s.shadowColor);
    } else if (s.shadow == ShadowLook::hard) {
        p.fillPath(shape.translated(s.shadowOffset), s.shadowColor);
    }

    if (s.glass) {
        // Frosted look: a veil of the surface under the tint lets the background show softly.
        p.fillPath(shape, tokenColor(c.surface, 0.35));
        p.fillPath(shape, tokenColor(c.glassTint, s.glassTintOpacity));
    } else {
        p.fillPath(shape, tokenColor(c.surface));
    }

    const QColor border = tokenColor(c.border, s.borderOpacity);
    QPen pen(border, s.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (s.border == BorderLook::dashed) {
        pen.setStyle(Qt::CustomDashLine);
        // Qt's dash lengths are in units of the pen width.
        const double w = std::max(s.borderWidth, 0.01);
        pen.setDashPattern({6 / w, 4 / w});
    }
    if (s.borderWidth > 0)
        p.strokePath(shape, pen);
    if (s.border == BorderLook::doubleLine) {
        const QRectF inner = face.adjusted(s.innerBorderInset, s.innerBorderInset,
                                           -s.innerBorderInset, -s.innerBorderInset);
        QPen innerPen(tokenColor(c.border, 0.65), 0.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.strokePath(roundedRect(inner, s.innerBorderRadius), innerPen);
    }
    if (s.decorate) {
        p.translate(face.topLeft());
        paintDecoration(p, cornerDecoration(t, face.size(), k));
    }
    p.restore();
}

} // namespace hqxthemekit
