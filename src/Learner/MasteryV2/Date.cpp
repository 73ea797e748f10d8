/*
 * Turns the system clock, read in whole microseconds since 1970, into a `Date`.
 */
#include "Learner/MasteryV2/Date.h"

#include <chrono>

namespace masteryv2 {

Date Date::now() {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnixSeconds(static_cast<double>(us) / 1e6);
}

} // namespace masteryv2
