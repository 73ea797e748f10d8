/*
 * Totals the rounds in one pass and divides once at the end, with rounds lacking a measured speed
 * left out of the speed average alone.
 */
#include "App/Queries/Averages.h"

#include "Learner/AppTypes/Measure.h"

namespace appqueries {

Averages averagesOf(const std::vector<apptypes::Attempt> &attempts) {
    long long speedSum = 0;
    long long speedCount = 0;
    long long accSum = 0;
    for (const apptypes::Attempt &a : attempts) {
        if (apptypes::speedMeasured(a.wpm)) {
            speedSum += a.wpm;
            ++speedCount;
        }
        accSum += a.acc;
    }
    Averages out;
    // Speeds 40, 0 and 45 give 85 / 2 = 42.
    out.wpm = speedCount > 0 ? speedSum / speedCount : 0;
    const auto n = static_cast<long long>(attempts.size());
    out.acc = n > 0 ? accSum / n : 0;
    return out;
}

} // namespace appqueries
