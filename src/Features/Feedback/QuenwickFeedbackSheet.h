#pragma once
// The feedback form as the main window presents it while the coordinator's showFeedback is set:
// the kit's standalone form over the shared store, in a window-modal sheet in the application's
// theme. The main window's sheet host opens it, one sheet at a time, and clears the flag when it
// closes.

class QDialog;
class QWidget;

namespace app {
class AppCoordinator;
}

namespace features::feedback {

class QuenwickFeedbackSheet {
public:
    // Configures the kit and builds the sheet over `owner` (deleted when closed); the caller opens
    // it.
    static QDialog *make(app::AppCoordinator &app, QWidget *owner);
};

} // namespace features::feedback
