/*
 * Loads the study configuration from JSON into structs, answers lookups on it and writes it back
 * in one fixed key order. read_config_record drives the loading: small helpers decide whether a
 * key is required, defaulted or optional, and pass its node to the reader for that record, which
 * may do the same for nested records. The writers follow the same nesting and spell out defaulted
 * values. Enumerations travel as text, through name tables or parse functions. The lookups return
 * pointers into the configuration, so it must outlive them and stay unmodified while they are
 * used.
 */
#include "qw/study_config.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "qw/json_reader.h"
#include "qw/json_writer.h"

namespace qw {

namespace {

// The position in the array is the numeric value of Pref, since both directions convert by cast.
// Reordering or inserting a name needs the same change in the enum.
constexpr std::array<std::string_view, 6> kPrefNames = {"type_meaning", "quiz",      "self_rate",
                                                        "read_word",    "auto_play", "bilingual"};
// Indexed by BilingualOrder, under the same order rule as kPrefNames.
constexpr std::array<std::string_view, 2> kBilingualOrderNames = {"vi_first", "en_first"};
// Indexed by ConflictRuleKind, both when a rule is read and when it is written.
constexpr std::array<std::string_view, 4> kRuleNames = {
    "quiz_off_from_stage", "min_hint_for_stage", "bilingual_off_from_stage", "quiz_only_cap"};

// Linear search with exact, case-sensitive comparison. For kPrefNames "quiz" gives 1, while "Quiz"
// gives nullopt.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N> &names,
                                    std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return i;
    return std::nullopt;
}

// An enumeration of the typing policy, read with its own parse function.
template <class E, class Parse>
E read_parsed(const JsonNode &node, Parse parse, std::initializer_list<E> cases) {
    std::string text = node.get<std::string>();
    // The parse function alone decides what is accepted. The cases list serves the error message,
    // so a new enumerator has to be added in both places.
    if (auto e = parse(text))
        return *e;
    std::vector<std::string_view> names;
    for (E c : cases)
        names.push_back(name(c));
    // No return follows, so the function relies on this call not coming back.
    fail_unknown_case(node, text, names);
}

// Keeps the array order. The element type comes from decltype(read(node)), which is not evaluated,
// so read runs just once per element.
template <class F> auto read_list(const JsonNode &node, F read) {
    std::vector<decltype(read(node))> out;
    node.for_each_element([&](const JsonNode &e) { out.push_back(read(e)); });
    return out;
}

// std::map sorts by key, so a document written back lists these members in key order rather than
// input order. Should the same key be visited twice, the later value replaces the earlier one.
template <class F> auto read_map(const JsonNode &node, F read) {
    std::map<std::string, decltype(read(node))> out;
    node.for_each_member(
        [&](const std::string &key, const JsonNode &v) { out.insert_or_assign(key, read(v)); });
    return out;
}

// Required key read with `read`; missing or null fails.
template <class F> auto required(const ObjectReader &r, std::string_view key, F read) {
    // The optional lets the result type lack a default constructor. A null member still reaches
    // read, so it is the reader that has to refuse it; the message below covers a missing key.
    std::optional<decltype(read(r.node()))> out;
    if (!r.with_member(key, [&](const JsonNode &m) { out.emplace(read(m)); }))
        r.node().fail("missing field \"" + std::string(key) + "\"");
    return std::move(*out);
}

// Key with a default: missing gives `fallback`; null fails.
template <class F, class T>
auto with_default(const ObjectReader &r, std::string_view key, F read, T fallback) {
    // The result has the type that read returns, not that of the fallback, so the fallback must
    // convert to it. When the key is missing, the callback does not run and this value is returned
    // unchanged.
    decltype(read(r.node())) out = std::move(fallback);
    r.with_member(key, [&](const JsonNode &m) { out = read(m); });
    return out;
}

// Optional key: missing or null is absent.
template <class F> auto optional(const ObjectReader &r, std::string_view key, F read) {
    std::optional<decltype(read(r.node()))> out;
    r.with_member(key, [&](const JsonNode &m) {
        // Null has to be caught before read, which would otherwise be handed a node it may refuse.
        if (!m.is_null())
            out.emplace(read(m));
    });
    return out;
}

// Wraps the typed get as a callable, so plain types can be passed to the helpers above in the same
// way as the record readers.
template <class T> auto as() {
    return [](const JsonNode &n) { return n.get<T>(); };
}

// The lambda keeps a reference to the table, not a copy, so the table must live longer than the
// returned reader. A local array would dangle if the reader escaped its scope.
template <class E, std::size_t N> auto as_enum(const std::array<std::string_view, N> &names) {
    return [&names](const JsonNode &n) { return read_enum_text<E>(n, names); };
}

// The level is kept as a plain number, not as a MasteryStage, so the stage type's range test plays
// no part here.
MasteryStageDef read_stage_def(const JsonNode &n) {
    ObjectReader r(n);
    MasteryStageDef d;
    d.level = r.required<std::uint8_t>("level");
    d.nameVi = r.required<std::string>("nameVi");
    return d;
}

// Each display flag must be spelled out; a hint level with one of them missing fails to load
// instead of being taken as false.
HintLevelDef read_hint_def(const JsonNode &n) {
    ObjectReader r(n);
    HintLevelDef d;
    d.level = r.required<std::uint8_t>("level");
    d.nameVi = r.required<std::string>("nameVi");
    d.showText = r.required<bool>("showText");
    d.showFirstLetter = r.required<bool>("showFirstLetter");
    d.showWordLength = r.required<bool>("showWordLength");
    d.highlightNextKey = r.required<bool>("highlightNextKey");
    return d;
}

TypingPolicy read_policy(const JsonNode &n) {
    ObjectReader r(n);
    TypingPolicy p;
    // The three required enumerations go through read_parsed, so an unknown word fails with the
    // list of accepted names.
    p.lang = required(r, "lang", [](const JsonNode &v) {
        return read_parsed(v, parse_lang, {Lang::En, Lang::Vi});
    });
    p.onWrongChar = required(r, "onWrongChar", [](const JsonNode &v) {
        return read_parsed(
            v, parse_on_wrong_char,
            {OnWrongChar::BlockCursor, OnWrongChar::AdvanceMarkBad, OnWrongChar::ResetWord});
    });
    p.autoFillPunctuation = required(r, "autoFillPunctuation", [](const JsonNode &v) {
        return read_parsed(v, parse_auto_fill,
                           {AutoFill::Always, AutoFill::Never, AutoFill::BelowFullHint});
    });
    p.caseSensitive = r.required<bool>("caseSensitive");
    p.strictSpace = r.required<bool>("strictSpace");
    p.countWpm = r.required<bool>("countWpm");
    // Leaving the key out means true; a policy must state false to opt out.
    p.recordMastery = r.with_default<bool>("recordMastery", true);
    // Stays empty when the key is missing or null, and write_policy then leaves the key out again.
    p.viMethod = optional(r, "viMethod", read_vi_method);
    return p;
}

// No field has a default here, so a rule has to state its whole display. The stage it applies to
// is not part of the record: it is the key in displayByMastery.
DisplayRule read_display_rule(const JsonNode &n) {
    ObjectReader r(n);
    DisplayRule d;
    d.defaultHint = r.required<std::uint8_t>("defaultHint");
    d.showImage = r.required<bool>("showImage");
    d.audioButtons = r.required<std::vector<std::string>>("audioButtons");
    d.glossMode = r.required<std::string>("glossMode");
    d.showMeaning = r.required<bool>("showMeaning");
    d.showSentenceMeaning = r.required<bool>("showSentenceMeaning");
    d.showExample = r.required<bool>("showExample");
    return d;
}

StepSpec read_step(const JsonNode &n) {
    ObjectReader r(n);
    StepSpec s;
    // The one required key of a step. An object with just a kind gives one round, no reading aloud
    // flags set, onWrong None, and empty policy, hint, optionalByPref and ratio.
    s.kind = required(r, "kind", as_enum<StepKind>(step_kind_texts));
    s.policy = r.optional<std::string>("policy");
    s.hint = r.optional<std::uint8_t>("hint");
    s.rounds = r.with_default<std::uint8_t>("rounds", 1);
    s.readsOnShow = r.with_default<bool>("readsOnShow", false);
    s.readsOnDone = r.with_default<bool>("readsOnDone", false);
    s.optionalByPref = optional(r, "optionalByPref", as_enum<Pref>(kPrefNames));
    s.ratio = r.optional<double>("ratio");
    // Null is not the same as leaving the key out: a missing key gives None, while null is passed
    // to the enum reader and fails.
    s.onWrong =
        with_default(r, "onWrong", as_enum<QuizOnWrong>(quiz_on_wrong_texts), QuizOnWrong::None);
    return s;
}

PipelineRow read_row(const JsonNode &n) {
    ObjectReader r(n);
    PipelineRow row;
    // Used for its missing-key check; the lambda stores straight into row. It returns a dummy 0
    // because required keeps the result in an optional, which cannot hold void.
    required(r, "mastery", [&](const JsonNode &m) {
        auto range = m.get<std::vector<std::uint8_t>>();
        // Checked before indexing: [2] fails with "expected 2 stages, found 1", while [1, 3] is
        // stored as the pair 1 and 3. The order of the two numbers is not compared.
        if (range.size() != 2)
            m.fail("expected 2 stages, found " + std::to_string(range.size()));
        row.mastery = {range[0], range[1]};
        return 0;
    });
    row.steps = required(r, "steps", [](const JsonNode &s) { return read_list(s, read_step); });
    return row;
}

Pipeline read_pipeline(const JsonNode &n) {
    ObjectReader r(n);
    Pipeline p;
    p.id = r.required<std::string>("id");
    // Plain strings, matched exactly by pipeline_for, where the entry "*" acts as a wildcard.
    p.skills = r.required<std::vector<std::string>>("skills");
    p.bilingualOrder =
        with_default(r, "bilingualOrder", read_bilingual_order, BilingualOrder::ViFirst);
    // Row order is kept from the document, and so is the order of steps within a row.
    p.rows = required(r, "rows", [](const JsonNode &s) { return read_list(s, read_row); });
    return p;
}

// All three weights are required, so a partial object cannot leave one at zero unnoticed.
EvalWeights read_weights(const JsonNode &n) {
    ObjectReader r(n);
    EvalWeights w;
    w.speedCapRatio = r.required<double>("speedCapRatio");
    w.hesitationFactor = r.required<double>("hesitationFactor");
    w.errPenalty = r.required<double>("errPenalty");
    return w;
}

// Stage thresholds are 8-bit whole numbers, while the intervals are doubles and so can hold part
// of a day, such as 0.5. Each key is required; there is no built-in tuning to fall back on.
MasteryTransitions read_transitions(const JsonNode &n) {
    ObjectReader r(n);
    MasteryTransitions t;
    t.stageMastered = r.required<std::uint8_t>("stageMastered");
    t.stageNoHint = r.required<std::uint8_t>("stageNoHint");
    t.stageLowHint = r.required<std::uint8_t>("stageLowHint");
    t.stageFloor = r.required<std::uint8_t>("stageFloor");
    t.intervalMasteredMinDays = r.required<double>("intervalMasteredMinDays");
    t.intervalMasteredFactor = r.required<double>("intervalMasteredFactor");
    t.intervalFluentMinDays = r.required<double>("intervalFluentMinDays");
    t.intervalFluentFactor = r.required<double>("intervalFluentFactor");
    t.intervalFirstFluentDays = r.required<double>("intervalFirstFluentDays");
    t.intervalNoHintSteadyDays = r.required<double>("intervalNoHintSteadyDays");
    t.intervalLowHintFluentDays = r.required<double>("intervalLowHintFluentDays");
    t.intervalLowHintDays = r.required<double>("intervalLowHintDays");
    t.intervalStruggleDays = r.required<double>("intervalStruggleDays");
    t.intervalDefaultDays = r.required<double>("intervalDefaultDays");
    return t;
}

Evaluation read_evaluation(const JsonNode &n) {
    ObjectReader r(n);
    Evaluation e;
    e.defaultBaselineCpm = r.required<double>("defaultBaselineCpm");
    e.fluentRatioFloor = r.required<double>("fluentRatioFloor");
    e.firstKeyHesitationMs = r.required<double>("firstKeyHesitationMs");
    e.interKeyHesitationMs = r.required<double>("interKeyHesitationMs");
    e.idleMs = r.required<double>("idleMs");
    e.memAlpha = r.required<double>("memAlpha");
    e.memGapDays = r.required<double>("memGapDays");
    e.memKeep = r.required<std::uint64_t>("memKeep");
    // The nested objects are read at their place in the key sequence, so if several keys are
    // missing, the first one in this order is the one reported.
    e.weights = required(r, "weights", read_weights);
    e.requeueOnGrades = r.required<std::vector<std::string>>("requeueOnGrades");
    e.quizMasteryCap = r.required<std::uint8_t>("quizMasteryCap");
    e.quizOptionCount = r.required<std::uint8_t>("quizOptionCount");
    e.quizMinPool = r.required<std::uint8_t>("quizMinPool");
    e.selfRateTargetN = r.required<std::uint32_t>("selfRateTargetN");
    e.selfRateTargetPct = r.required<std::uint32_t>("selfRateTargetPct");
    e.masteryTransitions = required(r, "masteryTransitions", read_transitions);
    return e;
}

ConflictRule read_rule(const JsonNode &n) {
    ObjectReader r(n);
    ConflictRule c;
    c.rule = required(r, "rule", as_enum<ConflictRuleKind>(kRuleNames));
    c.stage = r.required<std::uint8_t>("stage");
    // The rule kind must already be known here, because it decides whether hint is required. For
    // the other kinds hint is not read and keeps the value it was constructed with.
    if (c.rule == ConflictRuleKind::MinHintForStage)
        c.hint = r.required<std::uint8_t>("hint");
    return c;
}

// ---- Canonical writing ----

void write_policy(JsonWriter &w, const TypingPolicy &p) {
    // Writes the names that the matching parse functions are expected to accept, so a change to a
    // name affects reading and writing together.
    w.begin_object();
    w.field("lang", name(p.lang));
    w.field("onWrongChar", name(p.onWrongChar));
    w.field("autoFillPunctuation", name(p.autoFillPunctuation));
    w.field("caseSensitive", p.caseSensitive);
    w.field("strictSpace", p.strictSpace);
    w.field("countWpm", p.countWpm);
    w.field("recordMastery", p.recordMastery);
    // Written by hand rather than with optional_field because the value must first be turned into
    // its text.
    if (p.viMethod)
        w.field("viMethod", name(*p.viMethod));
    w.end_object();
}

void write_display_rule(JsonWriter &w, const DisplayRule &d) {
    w.begin_object();
    w.field("defaultHint", d.defaultHint);
    w.field("showImage", d.showImage);
    w.field("audioButtons", d.audioButtons);
    w.field("glossMode", d.glossMode);
    w.field("showMeaning", d.showMeaning);
    w.field("showSentenceMeaning", d.showSentenceMeaning);
    w.field("showExample", d.showExample);
    w.end_object();
}

// Defaulted fields are written even when the source left them out: a step read without rounds
// comes back with rounds 1.
void write_step(JsonWriter &w, const StepSpec &s) {
    w.begin_object();
    w.field("kind", step_kind_text(s.kind));
    w.optional_field("policy", s.policy);
    w.optional_field("hint", s.hint);
    w.field("rounds", s.rounds);
    w.field("readsOnShow", s.readsOnShow);
    w.field("readsOnDone", s.readsOnDone);
    // The preference goes out as its table name, the form that as_enum<Pref> looks up on reading.
    if (s.optionalByPref)
        w.field("optionalByPref", pref_name(*s.optionalByPref));
    w.optional_field("ratio", s.ratio);
    w.field("onWrong", quiz_on_wrong_text(s.onWrong));
    w.end_object();
}

void write_pipeline(JsonWriter &w, const Pipeline &p) {
    w.begin_object();
    w.field("id", p.id);
    w.field("skills", p.skills);
    w.field("bilingualOrder", bilingual_order_name(p.bilingualOrder));
    w.key("rows");
    w.begin_array();
    for (const auto &row : p.rows) {
        w.begin_object();
        // The stage range goes out as a bare two-element array, the shape and length that read_row
        // insists on.
        w.key("mastery");
        w.begin_array();
        w.write(row.mastery[0]);
        w.write(row.mastery[1]);
        w.end_array();
        w.key("steps");
        // An empty list of steps still gives an empty array, since read_row requires the key.
        w.begin_array();
        for (const auto &step : row.steps)
            write_step(w, step);
        w.end_array();
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

// Uses the same key order as read_evaluation, with both nested records written inline. A field
// added to Evaluation needs a line in each function, or its value is lost when a configuration is
// loaded and saved.
void write_evaluation(JsonWriter &w, const Evaluation &e) {
    w.begin_object();
    w.field("defaultBaselineCpm", e.defaultBaselineCpm);
    w.field("fluentRatioFloor", e.fluentRatioFloor);
    w.field("firstKeyHesitationMs", e.firstKeyHesitationMs);
    w.field("interKeyHesitationMs", e.interKeyHesitationMs);
    w.field("idleMs", e.idleMs);
    w.field("memAlpha", e.memAlpha);
    w.field("memGapDays", e.memGapDays);
    w.field("memKeep", e.memKeep);
    w.key("weights");
    w.begin_object();
    w.field("speedCapRatio", e.weights.speedCapRatio);
    w.field("hesitationFactor", e.weights.hesitationFactor);
    w.field("errPenalty", e.weights.errPenalty);
    w.end_object();
    w.field("requeueOnGrades", e.requeueOnGrades);
    w.field("quizMasteryCap", e.quizMasteryCap);
    w.field("quizOptionCount", e.quizOptionCount);
    w.field("quizMinPool", e.quizMinPool);
    w.field("selfRateTargetN", e.selfRateTargetN);
    w.field("selfRateTargetPct", e.selfRateTargetPct);
    const auto &t = e.masteryTransitions;
    // A key must be followed at once by its value, here the object opened on the next line.
    w.key("masteryTransitions");
    w.begin_object();
    w.field("stageMastered", t.stageMastered);
    w.field("stageNoHint", t.stageNoHint);
    w.field("stageLowHint", t.stageLowHint);
    w.field("stageFloor", t.stageFloor);
    w.field("intervalMasteredMinDays", t.intervalMasteredMinDays);
    w.field("intervalMasteredFactor", t.intervalMasteredFactor);
    w.field("intervalFluentMinDays", t.intervalFluentMinDays);
    w.field("intervalFluentFactor", t.intervalFluentFactor);
    w.field("intervalFirstFluentDays", t.intervalFirstFluentDays);
    w.field("intervalNoHintSteadyDays", t.intervalNoHintSteadyDays);
    w.field("intervalLowHintFluentDays", t.intervalLowHintFluentDays);
    w.field("intervalLowHintDays", t.intervalLowHintDays);
    w.field("intervalStruggleDays", t.intervalStruggleDays);
    w.field("intervalDefaultDays", t.intervalDefaultDays);
    w.end_object();
    w.end_object();
}

StudyConfigV2 read_config_record(const JsonNode &node) {
    ObjectReader r(node);
    StudyConfigV2 c;
    // Stored as given; it is not compared with a supported version here.
    c.schemaVersion = r.required<std::uint32_t>("schemaVersion");
    c.configVersion = r.required<std::string>("configVersion");
    // The stage list, the conflict rules and the default preferences may be left out and are then
    // empty. The other keys of the record are required.
    c.masteryStages = with_default(
        r, "masteryStages", [](const JsonNode &n) { return read_list(n, read_stage_def); },
        std::vector<MasteryStageDef>{});
    c.hintLevels =
        required(r, "hintLevels", [](const JsonNode &n) { return read_list(n, read_hint_def); });
    c.typingPolicies =
        required(r, "typingPolicies", [](const JsonNode &n) { return read_map(n, read_policy); });
    c.displayByMastery = required(r, "displayByMastery",
                                  [](const JsonNode &n) { return read_map(n, read_display_rule); });
    c.pipelines =
        required(r, "pipelines", [](const JsonNode &n) { return read_list(n, read_pipeline); });
    c.evaluation = required(r, "evaluation", read_evaluation);
    c.conflictRules = with_default(
        r, "conflictRules", [](const JsonNode &n) { return read_list(n, read_rule); },
        std::vector<ConflictRule>{});
    c.defaultPrefs = with_default(r, "defaultPrefs", as<std::map<std::string, bool>>(),
                                  std::map<std::string, bool>{});
    return c;
}

} // namespace

// The value must be one of the six named preferences: operator[] on std::array does no bounds
// check, so a value cast from a larger number would read past the end.
std::string_view pref_name(Pref p) {
    return kPrefNames[static_cast<std::size_t>(p)];
}

// The reverse of pref_name. An unknown name gives nullopt rather than an error, which leaves the
// decision to the caller.
std::optional<Pref> pref_from_name(std::string_view name) {
    if (auto i = index_of(kPrefNames, name))
        return static_cast<Pref>(*i);
    return std::nullopt;
}

// Same precondition as pref_name: the order must be one of the two enumerators.
std::string_view bilingual_order_name(BilingualOrder o) {
    return kBilingualOrderNames[static_cast<std::size_t>(o)];
}

std::optional<BilingualOrder> bilingual_order_from_name(std::string_view name) {
    if (auto i = index_of(kBilingualOrderNames, name))
        return static_cast<BilingualOrder>(*i);
    return std::nullopt;
}

const DisplayRule *StudyConfigV2::display_for(std::uint8_t stage) const {
    // Clamping keeps the key to one digit from 1 to 5: stage 0 looks up "1", stage 3 looks up "3"
    // and stage 9 looks up "5". The terminating zero makes the array usable as a C string for the
    // lookup.
    const char key[2] = {static_cast<char>('0' + std::clamp<int>(stage, 1, 5)), '\0'};
    auto it = displayByMastery.find(key);
    // Null means the configuration has no entry for the clamped stage; neighbouring stages are not
    // tried.
    return it == displayByMastery.end() ? nullptr : &it->second;
}

const Pipeline *StudyConfigV2::pipeline_for(std::string_view skill) const {
    auto serves = [](const Pipeline &p, std::string_view s) {
        return std::find(p.skills.begin(), p.skills.end(), s) != p.skills.end();
    };
    // Named skills are searched through the whole list before any wildcard. If the first pipeline
    // serves "*" and the second serves "spelling", a request for "spelling" gets the second;
    // merging the loops would return the first.
    for (const auto &p : pipelines)
        if (serves(p, skill))
            return &p;
    // Reached when no pipeline names the skill. Among several wildcards the earliest in the list
    // wins.
    for (const auto &p : pipelines)
        if (serves(p, "*"))
            return &p;
    return nullptr;
}

// Matches the level exactly, without the clamping that display_for does. If two entries share a
// level, the first is returned, and an unlisted level gives null.
const HintLevelDef *StudyConfigV2::hint_def(std::uint8_t level) const {
    for (const auto &h : hintLevels)
        if (h.level == level)
            return &h;
    return nullptr;
}

// The static document is parsed once, on the first call, and lives on to serve later ones; the
// language makes that initialization thread-safe.
StudyConfigV2 read_study_config(const Json &value) {
    // The reader's repeat check needs a document; a value parsed elsewhere has none to report.
    static const JsonDocument no_repeats = JsonDocument::parse("null");
    return read_config_record(JsonNode(no_repeats, value));
}

// Has external linkage, unlike the helpers above, so code in other source files can read this
// enumeration too; read_policy passes it on for viMethod.
ViMethod read_vi_method(const JsonNode &node) {
    return read_parsed(node, parse_vi_method,
                       {ViMethod::Telex, ViMethod::Vni, ViMethod::WithoutTones});
}

BilingualOrder read_bilingual_order(const JsonNode &node) {
    return read_enum_text<BilingualOrder>(node, kBilingualOrderNames);
}

// Appends one complete object to a writer the caller owns, so the configuration can be embedded in
// a larger document.
void write_study_config(JsonWriter &w, const StudyConfigV2 &c) {
    w.begin_object();
    w.field("schemaVersion", c.schemaVersion);
    w.field("configVersion", c.configVersion);
    // Empty lists and maps are still written, so the output has the same top-level keys for every
    // configuration.
    w.key("masteryStages");
    w.begin_array();
    for (const auto &m : c.masteryStages) {
        w.begin_object();
        w.field("level", m.level);
        w.field("nameVi", m.nameVi);
        w.end_object();
    }
    w.end_array();
    w.key("hintLevels");
    w.begin_array();
    for (const auto &h : c.hintLevels) {
        w.begin_object();
        w.field("level", h.level);
        w.field("nameVi", h.nameVi);
        w.field("showText", h.showText);
        w.field("showFirstLetter", h.showFirstLetter);
        w.field("showWordLength", h.showWordLength);
        w.field("highlightNextKey", h.highlightNextKey);
        w.end_object();
    }
    w.end_array();
    w.key("typingPolicies");
    w.begin_object();
    // The loop variable name hides the name() functions inside this body, so enum texts are
    // produced in write_policy instead.
    for (const auto &[name, p] : c.typingPolicies) {
        w.key(name);
        write_policy(w, p);
    }
    w.end_object();
    w.key("displayByMastery");
    w.begin_object();
    for (const auto &[stage, d] : c.displayByMastery) {
        w.key(stage);
        write_display_rule(w, d);
    }
    w.end_object();
    w.key("pipelines");
    w.begin_array();
    for (const auto &p : c.pipelines)
        write_pipeline(w, p);
    w.end_array();
    w.key("evaluation");
    write_evaluation(w, c.evaluation);
    w.key("conflictRules");
    w.begin_array();
    for (const auto &r : c.conflictRules) {
        w.begin_object();
        w.field("rule", kRuleNames[static_cast<std::size_t>(r.rule)]);
        w.field("stage", r.stage);
        // Mirrors the condition in read_rule: hint appears just for the kind that requires it, and
        // a leftover value in another kind is not written.
        if (r.rule == ConflictRuleKind::MinHintForStage)
            w.field("hint", r.hint);
        w.end_object();
    }
    w.end_array();
    w.field("defaultPrefs", c.defaultPrefs);
    w.end_object();
}

std::string write_study_config(const StudyConfigV2 &config) {
    JsonWriter w;
    // A starting capacity to save reallocations, not a limit on the length of the text.
    w.reserve(4096);
    write_study_config(w, config);
    return w.take();
}

} // namespace qw
