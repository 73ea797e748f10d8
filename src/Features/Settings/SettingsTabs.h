#pragma once
// The one table of the settings window's tabs, in their order. A tab is its title (a
// localisation key), its icon name and the factory of its page. To plug a page in, replace its
// factory in SettingsTabs.cpp and link its library in this module's CMakeLists.txt.

#include <QWidget>

#include <functional>
#include <vector>

#include "Features/Settings/SettingsContext.h"

namespace settings {

struct SettingsTab {
    const char *title; // the Vietnamese key
    const char *icon;  // a name of the icon table
    std::function<QWidget *(const SettingsContext &)> make;
};

const std::vector<SettingsTab> &settingsTabs();

} // namespace settings
