#include "HQXThemeKit/ThemePainting.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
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

// Shapes with many parts (grids, scan lines, dot screens) are drawn part by part in the opaque
// colour on a layer that is then laid down at the colour's opacity: the same picture as filling
// or stroking the one path at that opacity (no part shows twice where parts meet), far faster.
bool paintManyParts(QPainter &p, const PatternShape &s) {
    if (s.path.elementCount() < 200 || s.kind == PatternShape::Kind::radialFill || !p.device())
        return false;
    QList<QLineF> lines;
    QList<QPainterPath> parts;
    if (s.kind == PatternShape::Kind::stroke) {
        lines = straightLines(s.path);
        if (lines.isEmpty())
            return false;
    } else {
        parts = subpaths(s.path);
    }
    QPaintDevice *device = p.device();
    const double dpr = device->devicePixelRatioF();
    QImage layer(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QColor opaque = s.color;
    opaque.setAlpha(255);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, true);
        lp.setWorldTransform(p.worldTransform());
        if (s.kind == PatternShape::Kind::stroke) {
            // Flat-capped horizontal and vertical lines are rectangles: fill them as such.
            const double half = s.lineWidth / 2;
            for (const auto &l : lines) {
                if (l.y1() == l.y2())
                    lp.fillRect(QRectF(std::min(l.x1(), l.x2()), l.y1() - half, std::abs(l.dx()),
                                       s.lineWidth),
                                opaque);
                else if (l.x1() == l.x2())
                    lp.fillRect(QRectF(l.x1() - half, std::min(l.y1(), l.y2()), s.lineWidth,
                                       std::abs(l.dy())),
                                opaque);
            }
            QList<QLineF> slanted;
            for (const auto &l : lines)
                if (l.y1() != l.y2() && l.x1() != l.x2())
                    slanted.append(l);
            if (!slanted.isEmpty()) {
                QPen pen(opaque, s.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                lp.setPen(pen);
                lp.drawLines(slanted);
            }
        } else {
            // Equal parts at whole-pixel distances (a dot screen) are stamped from one drawing.
            const QRectF first = parts.first().boundingRect();
            const QTransform device = p.worldTransform() * QTransform::fromScale(dpr, dpr);
            const QRectF firstPx = device.mapRect(first);
            const QPointF origin(std::floor(firstPx.left()) - 1, std::floor(firstPx.top()) - 1);
            QImage stamp(static_cast<int>(std::ceil(firstPx.width())) + 3,
                         static_cast<int>(std::ceil(firstPx.height())) + 3,
                         QImage::Format_ARGB32_Premultiplied);
            stamp.fill(Qt::transparent);
            {
                QPainter sp(&stamp);
                sp.setRenderHint(QPainter::Antialiasing, true);
                sp.setTransform(device * QTransform::fromTranslate(-origin.x(), -origin.y()));
                sp.fillPath(parts.first(), opaque);
            }
            stamp.setDevicePixelRatio(dpr);
            lp.save();
            lp.resetTransform();
            lp.setPen(Qt::NoPen);
            lp.setBrush(opaque);
            for (const auto &part : parts) {
                const QRectF r = part.boundingRect();
                const QPointF d = device.map(r.topLeft()) - device.map(first.topLeft());
                const bool whole = std::abs(d.x() - std::round(d.x())) < 1e-6 &&
                                   std::abs(d.y() - std::round(d.y())) < 1e-6 &&
                                   std::abs(r.width() - first.width()) < 1e-9 &&
                                   std::abs(r.height() - first.height()) < 1e-9;
                if (whole) {
                    lp.drawImage(QPointF((origin.x() + std::round(d.x())) / dpr,
                                         (origin.y() + std::round(d.y())) / dpr),
                                 stamp);
                } else {
                    lp.setTransform(p.worldTransform());
                    lp.drawPath(part);
                    lp.resetTransform();
                }
            }
            lp.restore();
        }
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
            const uint first = e.text.isEmpty() ? 0 : e.text.at(0).unicode();
            if (first == 0x5370 && !QFontMetricsF(font).inFontUcs4(first)) {
                // No installed face has the seal's character: draw a seal mark of strokes.
                QPen pen(e.textColor, std::max(1.0, e.size.width() / 12), Qt::SolidLine,
                         Qt::FlatCap, Qt::MiterJoin);
                const double u = e.size.width() / 18;
                QPainterPath mark;
                mark.moveTo(-2 * u, -5 * u);
                mark.lineTo(-5 * u, -4 * u);
                mark.lineTo(-5 * u, 5 * u);
                mark.moveTo(-5 * u, 0);
                mark.lineTo(-2 * u, 0);
                mark.moveTo(-5 * u, 4.5 * u);
                mark.lineTo(-1.5 * u, 4.5 * u);
                mark.moveTo(1 * u, 6 * u);
                mark.lineTo(1 * u, -5 * u);
                mark.lineTo(5 * u, -5 * u);
                mark.lineTo(5 * u, 2 * u);
                mark.lineTo(3 * u, 2 * u);
                p.strokePath(mark, pen);
            } else {
                p.setFont(font);
                p.drawText(r, Qt::AlignCenter, e.text);
            }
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

void paintCard(QPainter &p, const QRectF &face, const AppThemeDefinition &t, const CardStyle &s,
               double k) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath shape = roundedRect(face, s.radius);
    const ThemeColorTokens &c = t.color;

    // Behind the card: a soft blurred shadow or a hard offset copy.
    if (s.shadow == ShadowLook::soft && s.shadowColor.alpha() > 0 && face.isValid()) {
        double m = 0;
        const QImage img = softShadow(face.size(), s.radius, s.shadowBlur, s.shadowColor,
                                      p.device() ? p.device()->devicePixelRatioF() : 1.0, &m);
        p.drawImage(face.topLeft() - QPointF(m, m) + s.shadowOffset, img);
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
