#pragma once
// The home page's inputs read from the coordinator's state and queries.

#include "Features/Home/HomeViewModel.h"

namespace app {
class AppCoordinator;
}

namespace home {

HomeInputs homeInputs(app::AppCoordinator &app);

} // namespace home
