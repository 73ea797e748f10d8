#pragma once

// The step planner: turns the resolved study configuration into the steps of one item (which
// kinds of step, with which typing policy and hint, how many rounds, whether the item is read
// aloud), and builds the two steps a session inserts on its own (the retype step after a wrong
// quiz answer and the step of the wrong-clearing pass). Planning is a pure function of the
// configuration, the learner switches, the session seed, the item reference, the lesson's skill,
// the item's stage and the quiz pool's size: the same inputs always give the same steps.
// Nothing here fails; a skill or stage the configuration does not cover plans no steps.

#include "qw/config_resolver.h"
#include "qw/levels.h"
#include "qw/study_records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qw {

// The stage a plan is made for: 0 (never seen) plans like 1, above 5 like 5.
MasteryStage planning_stage(MasteryStage stage);

class StudyPlanCompiler {
public:
    // `config` must not be null.
    StudyPlanCompiler(std::shared_ptr<const SessionConfigSnapshot> config, std::uint64_t seed);

    // The item's steps, in order. Empty when no pipeline serves the skill or no row of it
    // covers the planning stage. Quiz steps whose ratio is below 1 are kept or left out by a
    // draw from Rng::for_item(seed, item_ref).
    std::vector<PlannedStep> compile(std::string_view item_ref, std::string_view skill,
                                     MasteryStage stage, std::size_t pool_len) const;

    // The largest hint of the "min_hint_for_stage" rules for exactly this stage; 0 when none.
    HintLevel min_hint(MasteryStage stage) const;

    // The single English step of the wrong-clearing pass (inserted, policy "en_default").
    PlannedStep wrong_clear_step(MasteryStage stage) const;

    // The English retype step after a wrong quiz answer (inserted, "en_r1_correction", hint 3).
    PlannedStep r1_step() const;

    const SessionConfigSnapshot &config() const { return *config_; }
    std::uint64_t seed() const { return seed_; }

private:
    // The stage's default hint (3 without a display rule), raised to its lowest hint.
    HintLevel default_hint(MasteryStage m) const;
    // Some rule of this kind switches its step off at stage m.
    bool off_from(ConflictRuleKind kind, MasteryStage m) const;

    std::shared_ptr<const SessionConfigSnapshot> config_;
    std::uint64_t seed_;
};

} // namespace qw
