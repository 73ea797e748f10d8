#pragma once
// The page of a tab whose content this version does not have yet.

#include <QWidget>

#include <functional>

#include "Features/Settings/SettingsContext.h"

namespace settings {

std::function<QWidget *(const SettingsContext &)> placeholderPage(const char *title);

} // namespace settings
