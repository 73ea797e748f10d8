/*
 * Reads the wall clock through Qt, so differences jump when the system time is set.
 */
#include "Foundation/Clock.h"

#include <QDateTime>

namespace foundation {

double systemNowMs() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch());
}

Clock systemClock() {
    return &systemNowMs;
}

} // namespace foundation
