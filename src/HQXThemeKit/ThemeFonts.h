#pragma once

#include <QStringList>

#include "HQXThemeKit/ThemeDefinition.h"

namespace hqxthemekit {

// The faces that set text in a design, first choice first. Each covers the Vietnamese letters.
QStringList themeTextFamilies(ThemeFontDesign design);

// Draws the application's own font (menus, native buttons and fields) without hinting, as the
// theme's fonts are, so that a tilde there too reads as a wave. Call once the application exists.
void unhintApplicationFont();

} // namespace hqxthemekit
