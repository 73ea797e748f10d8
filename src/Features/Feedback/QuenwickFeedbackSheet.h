#pragma once
// The feedback form as the main window presents it while the coordinator's showFeedback is set:
// the kit's standalone form over the shared store, in a window-modal sheet in the application's
// theme. Closing the sheet clears the flag.

class QDialog;
class QWidget;

namespace app {
class AppCoordinator;
}

namespace features::feedback {

class QuenwickFeedbackSheet {
public:
    // Configures the kit, opens the sheet over `owner`'s window and returns it (deleted when
    // closed).
    static QDialog *present(app::AppCoordinator &app, QWidget *owner);
};

} // namespace features::feedback
