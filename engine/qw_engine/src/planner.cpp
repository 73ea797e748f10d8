/*
 * Compiles the steps an item goes through from the session configuration, the item's mastery stage
 * and a seed. The stage picks a pipeline row, conflict rules raise hints or switch off quizzes and
 * bilingual typing, and preferences drop optional steps and gate audio. Two further builders make
 * the single typing steps for clearing wrong items and for correcting a quiz answer. The object
 * holds just the configuration and the seed, so compiling the same input again gives the same
 * plan.
 */
#include "qw/planner.h"

#include "qw/rng.h"

#include <algorithm>
#include <optional>

namespace qw {

namespace {

constexpr std::string_view en_default = "en_default";

} // namespace

MasteryStage planning_stage(MasteryStage stage) {
    return stage.learned();
}

StudyPlanCompiler::StudyPlanCompiler(std::shared_ptr<const SessionConfigSnapshot> config,
                                     std::uint64_t seed)
    : config_(std::move(config)), seed_(seed) {}

// Takes the highest hint among the rules that name exactly this stage. With no such rule the floor
// is 0 and raises nothing.
HintLevel StudyPlanCompiler::min_hint(MasteryStage stage) const {
    int hint = 0;
    for (const ConflictRule &r : config_->config().conflictRules)
        if (r.rule == ConflictRuleKind::MinHintForStage && r.stage == stage.value())
            hint = std::max<int>(hint, r.hint);
    return HintLevel(hint);
}

HintLevel StudyPlanCompiler::default_hint(MasteryStage m) const {
    const DisplayRule *rule = config_->config().display_for(m.value());
    return std::max(HintLevel(rule ? rule->defaultHint : 3), min_hint(m));
}

// Several rules of one kind combine to the lowest stage: rules for 4 and 3 give 3, so stage 3 and
// above are off. Without a rule of the kind nothing is off.
bool StudyPlanCompiler::off_from(ConflictRuleKind kind, MasteryStage m) const {
    std::optional<std::uint8_t> from;
    for (const ConflictRule &r : config_->config().conflictRules)
        if (r.rule == kind)
            from = std::min(from.value_or(r.stage), r.stage);
    return from && m.value() >= *from;
}

std::vector<PlannedStep> StudyPlanCompiler::compile(std::string_view item_ref,
                                                    std::string_view skill, MasteryStage stage,
                                                    std::size_t pool_len) const {
    const StudyConfigV2 &cfg = config_->config();
    const MasteryStage m = planning_stage(stage);

    const Pipeline *pipeline = cfg.pipeline_for(skill);
    if (pipeline == nullptr)
        return {};
    // Both ends of a mastery range are inclusive and the first matching row wins, so the order of
    // overlapping rows matters.
    const auto row = std::find_if(pipeline->rows.begin(), pipeline->rows.end(), [&](const auto &r) {
        return r.mastery[0] <= m.value() && m.value() <= r.mastery[1];
    });
    if (row == pipeline->rows.end())
        return {};

    const DisplayRule *display = cfg.display_for(m.value());
    const HintLevel stage_hint(display ? display->defaultHint : 3);
    const HintLevel lowest = min_hint(m);
    const bool quiz_off = off_from(ConflictRuleKind::QuizOffFromStage, m);
    const bool bilingual_off = off_from(ConflictRuleKind::BilingualOffFromStage, m);
    const bool read_word = config_->pref(Pref::ReadWord);
    const bool auto_play = config_->pref(Pref::AutoPlay);
    // Seeded per item, so the draws for one item do not depend on which items were compiled before
    // it.
    Rng rng = Rng::for_item(seed_, item_ref);

    std::vector<PlannedStep> steps;
    for (const StepSpec &spec : row->steps) {
        if (spec.optionalByPref && !config_->pref(*spec.optionalByPref))
            continue;

        StepKind kind = spec.kind;
        std::optional<std::string> policy = spec.policy;
        // TypeEn enters here too, so it and a downgraded bilingual step both get the default
        // policy when none is named. A policy the step names survives the downgrade.
        if (kind == StepKind::TypeEn || (kind == StepKind::TypeBilingual && bilingual_off)) {
            kind = StepKind::TypeEn;
            if (!policy)
                policy = std::string(en_default);
        }

        if (kind == StepKind::Quiz) {
            if (quiz_off || pool_len < cfg.evaluation.quizMinPool)
                continue;
            // Drawn only here, so the draws of an item depend on its quiz steps alone.
            if (rng.next_f64() >= spec.ratio.value_or(1.0))
                continue;
        }

        // Keeps its initial value for quiz and self-rating steps. Elsewhere the step's own hint,
        // or else the stage's, is raised to the floor: hint 1 with floor 2 gives 2.
        HintLevel hint;
        if (kind != StepKind::Quiz && kind != StepKind::SelfRate)
            hint = std::max(spec.hint ? HintLevel(*spec.hint) : stage_hint, lowest);

        // A round count of 0 still yields one step.
        const int rounds = std::max<int>(spec.rounds, 1);
        for (int j = 0; j < rounds; ++j) {
            PlannedStep step;
            step.kind = kind;
            step.policy = policy;
            step.hint = hint;
            step.round = static_cast<std::uint8_t>(j);
            // Only the first round is read aloud on show, while reading on completion applies to
            // each round.
            step.reads_on_show = spec.readsOnShow && read_word && j == 0;
            step.reads_on_done = spec.readsOnDone && auto_play;
            step.on_wrong = spec.onWrong;
            step.inserted = false;
            steps.push_back(std::move(step));
        }
    }
    return steps;
}

PlannedStep StudyPlanCompiler::wrong_clear_step(MasteryStage stage) const {
    PlannedStep step;
    step.kind = StepKind::TypeEn;
    step.policy = std::string(en_default);
    step.hint = default_hint(planning_stage(stage));
    step.reads_on_show = config_->pref(Pref::ReadWord);
    step.inserted = true;
    return step;
}

// Takes no stage, so the hint is 3 whatever floor the rules set for the item.
PlannedStep StudyPlanCompiler::r1_step() const {
    PlannedStep step;
    step.kind = StepKind::TypeEn;
    step.policy = std::string("en_r1_correction");
    step.hint = HintLevel(3);
    step.reads_on_show = config_->pref(Pref::ReadWord);
    step.inserted = true;
    return step;
}

} // namespace qw
