#pragma once
// Stands in for the system's symbol images: the one table of the symbol names the screens and the
// kits use ("ear", "lock.fill", ...) and the icons the program ships for them. Icons are drawn in
// one colour, cached per name, size, colour and pixel ratio. No view names an icon file.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace platform::SystemIcons {

// Whether the table has the name.
bool has(const QString &name);
// Every name of the table.
QStringList names();
// The icon tinted with `color`, `side` logical pixels square at the pixel ratio; a null pixmap
// for an unknown name.
QPixmap pixmap(const QString &name, int side, const QColor &color, double devicePixelRatio = 1.0);

} // namespace platform::SystemIcons
