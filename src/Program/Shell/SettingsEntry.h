#pragma once
// Where the shell opens the settings: the context the settings views are given, and the settings
// window opened from the menu, its shortcut and the tray.

#include "Features/Settings/SettingsContext.h"

namespace shell {

struct ShellContext;

settings::SettingsContext settingsContext(ShellContext &context);
void openSettingsWindow(ShellContext &context);
// Puts the first visible main window back to its default size; nothing without one.
void resetMainWindowSize();

} // namespace shell
