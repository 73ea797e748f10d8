#pragma once
// The time of day as the application reads it: injected wherever time matters, so that tests
// set it by hand and never sleep.

#include <functional>

namespace foundation {

// Milliseconds since 1970.
using Clock = std::function<double()>;

// The system's wall clock.
double systemNowMs();
Clock systemClock();

} // namespace foundation
