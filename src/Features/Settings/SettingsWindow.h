#pragma once
// The settings window: the settings view in a themed scene of its own, opened at 740 × 560 and
// never smaller than 700 × 520, wider where its tabs need more room at a large UI scale. There is
// one at a time; opening it again brings it forward, and each new window starts at the first tab.

#include <QPointer>
#include <QWidget>

#include "Features/Settings/SettingsContext.h"

namespace settings {

class SettingsView;

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    // Shows the window, creating it when none is open; returns it.
    static SettingsWindow *open(const SettingsContext &context);
    // The open window, or null.
    static SettingsWindow *current();

    SettingsView *view() const { return view_; }

private:
    explicit SettingsWindow(const SettingsContext &context);

    SettingsView *view_;
};

} // namespace settings
