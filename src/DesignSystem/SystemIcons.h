#pragma once
// The icon table lives in Platform, where the kits reach it too.

#include "Platform/SystemIcons.h"

namespace designsystem {
namespace SystemIcons = platform::SystemIcons;
} // namespace designsystem
