#pragma once
// The interface texts of Localization.h as QStrings, for widgets and their models.

#include <QString>

#include "Localization/Localization.h"

namespace l10n {

inline QString qtr(std::string_view key) {
    return QString::fromStdString(tr(key));
}
inline QString qtr(std::string_view key, std::initializer_list<Arg> args) {
    return QString::fromStdString(tr(key, args));
}

} // namespace l10n
