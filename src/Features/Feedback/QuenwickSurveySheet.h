#pragma once
// A survey's form as the main window presents it while the coordinator's surveyRequest names it:
// the kit's survey form over the shared store, in a window-modal sheet in the application's theme.
// The main window's sheet host opens it, one sheet at a time, and clears the request when it
// closes.

#include <string>

class QDialog;
class QWidget;

namespace app {
class AppCoordinator;
}

namespace features::feedback {

class QuenwickSurveySheet {
public:
    // Configures the kit and builds the sheet of the shared store's survey `id` over `owner`
    // (deleted when closed); the caller opens it. None while the store has no such survey.
    static QDialog *make(app::AppCoordinator &app, const std::string &id, QWidget *owner);
};

} // namespace features::feedback
