#pragma once
// The adaptive grid lives in Platform, where the kits reach it too.

#include "Platform/AdaptiveGridLayout.h"

namespace designsystem {
using platform::adaptiveColumns;
using platform::AdaptiveGridLayout;
using platform::firstFitColumns;
} // namespace designsystem
