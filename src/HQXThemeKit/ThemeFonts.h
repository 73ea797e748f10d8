#pragma once

#include <QStringList>

#include "HQXThemeKit/ThemeDefinition.h"

namespace hqxthemekit {

// The faces that set text in a design, first choice first. Each covers the Vietnamese letters.
QStringList themeTextFamilies(ThemeFontDesign design);

} // namespace hqxthemekit
