#pragma once
// A learner's saved state of a chosen size, for measuring the store and the session host.

#include <string>

#include "Learner/AppTypes/SaveData.h"

namespace testsupport {

// `items` item records ("item-0", ...) of `sightings` sightings each and `rounds` finished
// rounds.
inline apptypes::SaveData largeSaveData(int items, int sightings, int rounds) {
    apptypes::SaveData s;
    s.onboarded = true;
    for (int i = 0; i < items; ++i) {
        kqtyping::Stat stat;
        stat.n = sightings;
        stat.m = i % 5;
        stat.d = 0.125;
        stat.fluency = 0.5;
        stat.nextAt = 1.7e12 + i;
        stat.intervalDays = 3;
        stat.lastGrade = "steady";
        for (int k = 0; k < sightings; ++k)
            stat.h.push_back(kqtyping::Seen{1.7e12 + i * 10.0 + k, k % 4, 1, false, 900, 300, 28});
        s.progress.memory["item-" + std::to_string(i)] = std::move(stat);
    }
    for (int i = 0; i < rounds; ++i)
        s.progress.history.push_back(apptypes::Attempt{.id = "round-" + std::to_string(i),
                                                       .unit = "unit-" + std::to_string(i % 40),
                                                       .skill = apptypes::Skill::vocab,
                                                       .wpm = 30,
                                                       .acc = 95,
                                                       .seconds = 60,
                                                       .at = apptypes::Date{1000.0 * i},
                                                       .done = true});
    return s;
}

} // namespace testsupport
