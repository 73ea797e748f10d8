#include "Platform/SystemIcons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <memory>

namespace platform::SystemIcons {

namespace {

const QStringList &table() {
    static const QStringList names = {
        "arrow.counterclockwise",
        "character.book.closed",
        "checkmark.circle.fill",
        "circle",
        "circle.lefthalf.filled",
        "clock",
        "ear",
        "flame",
        "leaf.fill",
        "lock.fill",
        "mic",
        "pencil.line",
        "play.fill",
        "sparkles",
        "terminal",
        "text.book.closed",
        "text.viewfinder",
        // The settings tabs, the account panel and the update control.
        "display",
        "bell",
        "externaldrive",
        "bubble.left.and.text.bubble.right",
        "icloud",
        "lock.open",
        "arrow.down.circle.fill",
        // The sidebar, the account chip and the tray.
        "house",
        "leaf",
        "flag.checkered",
        "chart.bar",
        "paintpalette",
        "gearshape",
        "text.bubble",
        "person.crop.circle",
        "checkmark.icloud",
        "arrow.triangle.2.circlepath.icloud",
        "exclamationmark.icloud",
        "keyboard",
        "speaker.wave.2",
        // The feedback kit: categories, forms, surveys, banner and hub.
        "ladybug",
        "book.closed",
        "lightbulb",
        "doc.text",
        "ellipsis.bubble",
        "star",
        "star.fill",
        "exclamationmark.triangle.fill",
        "paperplane.fill",
        "camera.viewfinder",
        "photo.on.rectangle",
        "photo",
        "xmark",
        "sparkles.rectangle.stack.fill",
        "arrow.clockwise",
        "arrow.up.right.square",
        "largecircle.fill.circle",
        "square",
        "checkmark.square.fill",
        "checkmark.seal.fill",
        "gift.fill",
        "checklist",
        "bubble.left.and.text.bubble.right",
        "square.and.pencil",
        // The result screen.
        "checkmark",
        "square.and.arrow.up",
        // The speaking screen.
        "mic.fill",
        "stop.fill",
        "speaker.wave.2.fill",
        // The lesson sheets.
        "list.bullet",
        "trophy",
        "clock.badge.exclamationmark",
        "exclamationmark.triangle",
        "tray.full",
        // The account sheets.
        "exclamationmark.circle",
        "envelope",
        "eye",
        "eye.slash",
        "lock.open",
        // The compete pane's unit menu and headings.
        "chevron.up.chevron.down",
        "person.badge.plus",
    };
    return names;
}

QString pathOf(const QString &name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

} // namespace

bool has(const QString &name) {
    return table().contains(name);
}

QStringList names() {
    return table();
}

QPixmap pixmap(const QString &name, int side, const QColor &color, double devicePixelRatio) {
    if (!has(name) || side <= 0)
        return {};
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(name)
                            .arg(side)
                            .arg(color.rgba(), 8, 16)
                            .arg(devicePixelRatio);
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    // Each icon is read once, however many sizes and colours it is drawn in.
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    std::unique_ptr<QSvgRenderer> &renderer = renderers[name];
    if (!renderer)
        renderer = std::make_unique<QSvgRenderer>(pathOf(name));

    const int px = int(std::ceil(side * devicePixelRatio));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer->render(&p, QRectF(0, 0, px, px));
        // The shipped icons are drawn in one dark colour: keep their shape, take the tint.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, out);
    return out;
}

} // namespace platform::SystemIcons
