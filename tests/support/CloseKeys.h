// The keys that close the settings window while it is active, as the learner presses them.
#pragma once

#include <Qt>

namespace testsupport {

struct CloseKey {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

inline const CloseKey kSettingsCloseKeys[] = {{"Ctrl+W", Qt::Key_W, Qt::ControlModifier},
                                              {"Esc", Qt::Key_Escape, Qt::NoModifier}};

} // namespace testsupport
