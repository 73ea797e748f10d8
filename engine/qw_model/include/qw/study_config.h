// The study configuration document, schema version 2: every parameter of planning, typing,
// display, grading and memory. Reading checks keys and types only; semantic checks live in
// qw_config (validate). Writing gives the canonical compact form the fingerprint is taken of.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qw/json_reader.h"
#include "qw/json_writer.h"
#include "qw/levels.h"
#include "qw/step_kind.h"
#include "qw/typing_policy.h"

namespace qw {

// Learner switches; their JSON names are the keys of the resolved prefs map.
enum class Pref : std::uint8_t { TypeMeaning, Quiz, SelfRate, ReadWord, AutoPlay, Bilingual };
inline constexpr std::array<Pref, 6> kAllPrefs = {
    Pref::TypeMeaning, Pref::Quiz, Pref::SelfRate, Pref::ReadWord, Pref::AutoPlay, Pref::Bilingual};
std::string_view pref_name(Pref p);
std::optional<Pref> pref_from_name(std::string_view name);

enum class BilingualOrder : std::uint8_t { ViFirst, EnFirst };
std::string_view bilingual_order_name(BilingualOrder o);
std::optional<BilingualOrder> bilingual_order_from_name(std::string_view name);

struct MasteryStageDef {
    std::uint8_t level = 0;
    std::string nameVi;
    bool operator==(const MasteryStageDef &) const = default;
};

struct HintLevelDef {
    std::uint8_t level = 0;
    std::string nameVi;
    bool showText = false;
    bool showFirstLetter = false;
    bool showWordLength = false;
    bool highlightNextKey = false;
    bool operator==(const HintLevelDef &) const = default;
};

struct DisplayRule {
    std::uint8_t defaultHint = 0;
    bool showImage = false;
    std::vector<std::string> audioButtons;
    std::string glossMode = "full";
    bool showMeaning = false;
    bool showSentenceMeaning = false;
    bool showExample = false;
    bool operator==(const DisplayRule &) const = default;
};

struct StepSpec {
    StepKind kind = StepKind::TypeEn;
    std::optional<std::string> policy;
    std::optional<std::uint8_t> hint;
    std::uint8_t rounds = 1;
    bool readsOnShow = false;
    bool readsOnDone = false;
    std::optional<Pref> optionalByPref;
    std::optional<double> ratio; // share of items given this step; absent means all
    QuizOnWrong onWrong = QuizOnWrong::None;
    bool operator==(const StepSpec &) const = default;
};

struct PipelineRow {
    std::array<std::uint8_t, 2> mastery{}; // [lowest, highest] stage, inclusive
    std::vector<StepSpec> steps;
    bool operator==(const PipelineRow &) const = default;
};

struct Pipeline {
    std::string id;
    std::vector<std::string> skills; // "*" marks the fallback pipeline
    BilingualOrder bilingualOrder = BilingualOrder::ViFirst;
    std::vector<PipelineRow> rows;
    bool operator==(const Pipeline &) const = default;
};

struct EvalWeights {
    double speedCapRatio = 0;
    double hesitationFactor = 0;
    double errPenalty = 0;
    bool operator==(const EvalWeights &) const = default;
};

struct MasteryTransitions {
    std::uint8_t stageMastered = 0;
    std::uint8_t stageNoHint = 0;
    std::uint8_t stageLowHint = 0;
    std::uint8_t stageFloor = 0;
    double intervalMasteredMinDays = 0;
    double intervalMasteredFactor = 0;
    double intervalFluentMinDays = 0;
    double intervalFluentFactor = 0;
    double intervalFirstFluentDays = 0;
    double intervalNoHintSteadyDays = 0;
    double intervalLowHintFluentDays = 0;
    double intervalLowHintDays = 0;
    double intervalStruggleDays = 0;
    double intervalDefaultDays = 0;
    bool operator==(const MasteryTransitions &) const = default;
};

struct Evaluation {
    double defaultBaselineCpm = 0;
    double fluentRatioFloor = 0;
    double firstKeyHesitationMs = 0;
    double interKeyHesitationMs = 0;
    double idleMs = 0;
    double memAlpha = 0;
    double memGapDays = 0;
    std::uint64_t memKeep = 0;
    EvalWeights weights;
    std::vector<std::string> requeueOnGrades;
    std::uint8_t quizMasteryCap = 0;
    std::uint8_t quizOptionCount = 0;
    std::uint8_t quizMinPool = 0;
    std::uint32_t selfRateTargetN = 0;
    std::uint32_t selfRateTargetPct = 0;
    MasteryTransitions masteryTransitions;
    bool operator==(const Evaluation &) const = default;
};

enum class ConflictRuleKind : std::uint8_t {
    QuizOffFromStage,
    MinHintForStage,
    BilingualOffFromStage,
    QuizOnlyCap,
};

struct ConflictRule {
    ConflictRuleKind rule = ConflictRuleKind::QuizOffFromStage;
    std::uint8_t stage = 0;
    std::uint8_t hint = 0; // MinHintForStage only
    bool operator==(const ConflictRule &) const = default;
};

struct StudyConfigV2 {
    std::uint32_t schemaVersion = 2;
    std::string configVersion;
    std::vector<MasteryStageDef> masteryStages;
    std::vector<HintLevelDef> hintLevels;
    std::map<std::string, TypingPolicy> typingPolicies;
    std::map<std::string, DisplayRule> displayByMastery; // stage "1".."5" -> rule
    std::vector<Pipeline> pipelines;
    Evaluation evaluation;
    std::vector<ConflictRule> conflictRules;
    std::map<std::string, bool> defaultPrefs; // Pref name -> default value
    bool operator==(const StudyConfigV2 &) const = default;

    // The rule of the stage clamped to 1..5; none when that key is missing.
    const DisplayRule *display_for(std::uint8_t stage) const;
    const DisplayRule *display_for(MasteryStage stage) const { return display_for(stage.value()); }
    // First pipeline naming the skill exactly, else the first listing "*", else none.
    const Pipeline *pipeline_for(std::string_view skill) const;
    // First hint level definition with that level; none when there is none.
    const HintLevelDef *hint_def(std::uint8_t level) const;
    const HintLevelDef *hint_def(HintLevel level) const { return hint_def(level.value()); }
};

// Reads the record from a parsed JSON value; unknown keys are ignored at every level and a key
// given twice in the source text has already been settled by the parser (the later one wins).
// Throws CoreError json with the reader's text on a missing key, a wrong type, an
// out-of-range integer or an unknown enumeration text.
StudyConfigV2 read_study_config(const Json &value);

// Enumerations shared with the learner overrides document; unknown texts fail.
ViMethod read_vi_method(const JsonNode &node); // also accepts "withoutTones"
BilingualOrder read_bilingual_order(const JsonNode &node);

// The canonical compact form: record keys in declaration order, maps in ascending byte order,
// optional keys left out when absent, defaulted keys always written.
std::string write_study_config(const StudyConfigV2 &config);
void write_study_config(JsonWriter &w, const StudyConfigV2 &config);

template <> struct JsonRead<StudyConfigV2> {
    static StudyConfigV2 read(const JsonNode &node) { return read_study_config(node.value()); }
};

template <> struct JsonWrite<StudyConfigV2> {
    static void write(JsonWriter &w, const StudyConfigV2 &c) { write_study_config(w, c); }
};

} // namespace qw
