/*
 * Until replaced, the switch follows Qt's default locale at each call.
 */
#include "HQXThemeKit/ThemeLocalization.h"

#include <QLocale>

namespace hqxthemekit {

std::function<bool()> ThemeLocalization::isEnglishProvider = [] {
    return QLocale().language() == QLocale::English;
};

} // namespace hqxthemekit
