#pragma once

// Average speed and accuracy of a group of rounds, truncated toward zero.

#include <vector>

#include "Learner/AppTypes/SaveData.h"

namespace appqueries {

struct Averages {
    long long wpm = 0; // over the rounds with a measured speed (wpm above 0)
    long long acc = 0; // over all the rounds
};

// 0 for each average that has no round to count.
Averages averagesOf(const std::vector<apptypes::Attempt> &attempts);

} // namespace appqueries
