#pragma once
// The home pane over the coordinator: rebuilds its view model through one coalescing slot when
// the coordinator's state changes, and turns the learner's presses into coordinator calls.

#include <QWidget>

#include <memory>

#include "Home/HomeView.h"

namespace app {
class AppCoordinator;
}

namespace home {

class HomePage : public QWidget {
    Q_OBJECT

public:
    HomePage(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
             QWidget *parent = nullptr);

    HomeView *view() const { return view_; }
    // Builds the model now (the coalesced refresh runs on the next turn of the event loop).
    void refresh();

private:
    void scheduleRefresh();

    std::shared_ptr<app::AppCoordinator> app_;
    HomeView *view_;
    bool pending_ = false;
};

} // namespace home
