#pragma once
// The program's icons, reached by the symbol names the screens use ("house", "ear", "mic", ...).
// One table maps each name to a monochrome SVG shipped with the program; the icon is drawn in the
// colour asked for. No view names an icon file directly.

#include <QColor>
#include <QPixmap>

#include <string_view>

namespace appviews {

// Whether the table has an icon for the name.
bool hasSymbol(std::string_view name);
// The icon drawn `size` logical pixels square in `color`; null for an unknown name.
QPixmap symbolPixmap(std::string_view name, const QColor &color, int size,
                     double devicePixelRatio = 1.0);

} // namespace appviews
