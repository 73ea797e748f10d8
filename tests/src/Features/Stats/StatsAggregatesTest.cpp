// The overview's inputs with the saved record's aggregates kept: alike to inputs read anew for
// every range and filter, and again after each kind of change the coordinator signals.
#include <gtest/gtest.h>

#include "Features/Stats/StatsInputsFrom.h"
#include "Features/Stats/StatsViewModel.h"
#include "StatsFixture.h"

namespace {

using apptypes::Skill;
using features::stats::buildStatsViewModel;
using features::stats::StatsAggregates;
using features::stats::statsInputs;
using statstest::StatsFixture;

struct StatsAggregatesTest : StatsFixture {
    // Every range with every filter, read through `kept` and anew.
    void expectAlike(StatsAggregates &kept) {
        std::vector<std::optional<Skill>> filters{std::nullopt};
        for (Skill::Value s : Skill::allCases)
            filters.push_back(Skill(s));
        for (int range : features::stats::kRanges)
            for (const std::optional<Skill> &skill : filters) {
                SCOPED_TRACE(std::to_string(range) + " " +
                             std::string(skill ? skill->rawValue() : "all"));
                EXPECT_EQ(buildStatsViewModel(kept.inputs(range, skill)),
                          buildStatsViewModel(statsInputs(*app, range, skill)));
            }
    }
};

TEST_F(StatsAggregatesTest, KeptAggregatesFollowEveryChangeOfTheRecord) {
    StatsAggregates kept(*app);
    expectAlike(kept); // nothing studied yet
    app->update([&](apptypes::SaveData &s) {
        s.progress.history = statstest::yearOfHistory(now);
        s.progress.keyConfusions = {{"a→s", 9}, {"e→r", 6}};
        s.progress.memory["c:apple"].m = 1;
    });
    expectAlike(kept);
    // A round today, of one skill: its day table, the rounds, the streak and the tiles move.
    app->update([&](apptypes::SaveData &s) {
        s.progress.history.push_back(statstest::attemptAt(now - 60'000, Skill::grammar, 300, 40, 95));
        s.progress.keyConfusions["i→o"] = 12;
        s.progress.memory["c:apple"].m = 4;
    });
    expectAlike(kept);
    // The day moves on without a save.
    now += 30 * 3'600'000.0;
    expectAlike(kept);
}

} // namespace
