/*
 * Draws named symbols as single-colour pixmaps from the SVG icons in the application's resources.
 * A name is looked up in a fixed table, its SVG is rendered at device resolution, and the shape is
 * then filled with the requested colour. A null pixmap is the answer to a failure.
 */
#include "Views/SymbolIcon.h"

#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <string>

namespace appviews {

namespace {

// The transparent comparator lets a string_view be looked up without building a std::string.
const std::map<std::string, const char *, std::less<>> &table() {
    static const std::map<std::string, const char *, std::less<>> names = {
        {"house", "go-home-symbolic"},
        {"character.book.closed", "accessories-dictionary-symbolic"},
        {"text.book.closed", "x-office-document-symbolic"},
        {"pencil.line", "document-edit-symbolic"},
        {"text.viewfinder", "edit-find-symbolic"},
        {"ear", "audio-headphones-symbolic"},
        {"mic", "audio-input-microphone-symbolic"},
        {"terminal", "utilities-terminal-symbolic"},
        {"leaf", "emoji-nature-symbolic"},
        {"flag.checkered", "emoji-flags-symbolic"},
        {"chart.bar", "x-office-spreadsheet-symbolic"},
        {"paintpalette", "applications-graphics-symbolic"},
        {"gearshape", "emblem-system-symbolic"},
        {"text.bubble", "chat-message-new-symbolic"},
        {"person.crop.circle", "avatar-default-symbolic"},
        {"checkmark.icloud", "emblem-ok-symbolic"},
        {"arrow.triangle.2.circlepath.icloud", "emblem-synchronizing-symbolic"},
        {"exclamationmark.icloud", "dialog-warning-symbolic"},
        {"keyboard", "input-keyboard-symbolic"},
    };
    return names;
}

} // namespace

// True means only that the name is in the table; symbolPixmap can still return a null pixmap if
// the SVG does not load.
bool hasSymbol(std::string_view name) {
    return table().find(name) != table().end();
}

QPixmap symbolPixmap(std::string_view name, const QColor &color, int size,
                     double devicePixelRatio) {
    const auto it = table().find(name);
    if (it == table().end() || size <= 0)
        return {};
    QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(it->second)));
    if (!svg.isValid())
        return {};
    // Size 16 at a ratio of 1.5 gives 24 device pixels.
    const int px = qRound(size * devicePixelRatio);
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, px, px));
    // The icons are one colour: keep their shape, paint it in the colour asked for.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the colour by the alpha already drawn, so transparent areas stay
    // transparent and smooth edges survive.
    p.fillRect(out.rect(), color);
    p.end();
    // Set after painting, so that the drawing above works in plain device pixels.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace appviews
