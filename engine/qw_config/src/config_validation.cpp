/*
 * Decides whether a study configuration may be used. The JSON is first read into a typed config,
 * then checked for rules that types cannot express: complete level sets, numeric ranges, and
 * references between pipelines and typing policies. The checks append messages to one shared list
 * and carry on, so a single run reports many problems together; an empty list means the config is
 * accepted. The small text helpers format the offending values for those messages.
 */
#include "qw/config_validation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "qw/core_error.h"
#include "qw/white_space.h"

namespace qw {

namespace {

// Keeps the given order, so a message shows the values as configured: {0, 2, 1} gives "[0, 2, 1]".
template <class T> std::string number_list(const std::vector<T> &values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += std::to_string(values[i]);
    }
    return out + "]";
}

std::string range_text(const std::array<std::uint8_t, 2> &r) {
    // std::to_string promotes the bytes to int, so they print as digits and not as characters: {1,
    // 3} gives "[1, 3]".
    return "[" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + "]";
}

// A text between double quotes, escaped the way messages show it: control characters as
// \u{hex}.
std::string quote_text(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        // 0x100 lies above every byte value, so it can mark "not a control" without clashing with
        // a real code.
        unsigned control = 0x100; // none
        if (c < 0x20 || c == 0x7f)
            control = c;
        else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            control = static_cast<unsigned char>(s[++i]); // C1 controls U+0080..U+009F
        switch (control) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case 0x100:
            // Quotes and backslashes get a backslash so the end of the quoted text stays
            // unambiguous. Other bytes, including the rest of multi-byte UTF-8 characters, are
            // copied as they are.
            if (c == '"' || c == '\\')
                out += '\\';
            out += static_cast<char>(c);
            break;
        default: {
            // The largest code here is 0x9f, giving six characters and the terminator, so the
            // buffer has room to spare.
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", control);
            out += buf;
        }
        }
    }
    return out + "\"";
}

// C0 controls, DEL and the C1 controls U+0080..U+009F.
bool has_control_character(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f)
            return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// Keeps an absent policy apart from an empty name: None against Some("").
std::string optional_policy(const std::optional<std::string> &policy) {
    return policy ? "Some(" + quote_text(*policy) + ")" : "None";
}

std::string rule_text(const ConflictRule &r) {
    const std::string stage = "stage: " + std::to_string(r.stage);
    switch (r.rule) {
    case ConflictRuleKind::QuizOffFromStage:
        return "QuizOffFromStage { " + stage + " }";
    case ConflictRuleKind::MinHintForStage:
        return "MinHintForStage { " + stage + ", hint: " + std::to_string(r.hint) + " }";
    case ConflictRuleKind::BilingualOffFromStage:
        return "BilingualOffFromStage { " + stage + " }";
    case ConflictRuleKind::QuizOnlyCap:
        return "QuizOnlyCap { " + stage + " }";
    }
    // Reached only when the kind holds a value outside the enumerators listed above.
    return {};
}

// These are the step kinds that must name a typing policy; check_pipelines looks up the policy for
// them alone.
bool is_typing(StepKind k) {
    return k == StepKind::TypeEn || k == StepKind::TypeVi || k == StepKind::TypeBilingual;
}

// Checks each pipeline by itself and against the others. An empty list yields two messages, since
// it also lacks the default pipeline.
void check_pipelines(const StudyConfigV2 &c, std::vector<std::string> &out) {
    if (c.pipelines.empty())
        out.emplace_back("pipelines rỗng");
    // This proves at least one default exists. A second "*" is caught further down, where "*" is
    // treated like any other skill that must have one owner.
    bool has_default = std::any_of(c.pipelines.begin(), c.pipelines.end(), [](const Pipeline &p) {
        return std::find(p.skills.begin(), p.skills.end(), "*") != p.skills.end();
    });
    if (!has_default)
        out.emplace_back("cần 1 pipeline mặc định (skills có \"*\")");

    std::set<std::string> ids;
    std::map<std::string, std::string> owner; // skill -> id of the pipeline naming it first
    for (const auto &p : c.pipelines) {
        // A repeated id is reported, but the pipeline is still checked in full.
        if (!ids.insert(p.id).second)
            out.push_back("pipeline id trùng: " + p.id);
        if (p.skills.empty())
            out.push_back("pipeline " + p.id + " không có skills");
        for (const auto &skill : p.skills) {
            // emplace leaves an existing entry alone, so the message names the first owner and
            // then the current pipeline. A skill listed twice in one pipeline is reported too,
            // with the same id on both sides.
            auto [it, fresh] = owner.emplace(skill, p.id);
            if (!fresh)
                out.push_back("skill " + skill + " thuộc 2 pipeline: " + it->second + ", " + p.id);
        }
        // Counts how many rows cover each mastery level. Slot 0 is unused so that levels 1..5
        // index directly.
        std::array<int, 6> covers{};
        for (const auto &row : p.rows) {
            const int lo = row.mastery[0];
            const int hi = row.mastery[1];
            const std::string range = range_text(row.mastery);
            // This must precede the counting loop, because the bounds become indexes into covers.
            // A rejected row is skipped whole: its steps go unchecked, and levels no other row
            // covers are reported below as covered 0 times.
            if (lo < 1 || lo > 5 || hi < 1 || hi > 5 || hi < lo) {
                out.push_back("pipeline " + p.id + " mastery " + range + " ngoài 1..5");
                continue;
            }
            for (int s = lo; s <= hi; ++s)
                ++covers[s];
            if (row.steps.empty())
                out.push_back("pipeline " + p.id + " mức " + range + " không có bước");
            for (std::size_t i = 0; i < row.steps.size(); ++i) {
                const StepSpec &step = row.steps[i];
                const std::string prefix =
                    "pipeline " + p.id + " mức " + range + " bước " + std::to_string(i);
                if (is_typing(step.kind)) {
                    // A step without a policy and a step naming an unknown one both end as end(),
                    // so one branch handles both and the message shows which it was.
                    auto policy =
                        step.policy ? c.typingPolicies.find(*step.policy) : c.typingPolicies.end();
                    if (policy == c.typingPolicies.end()) {
                        out.push_back(prefix + ": thiếu/không rõ policy " +
                                      optional_policy(step.policy));
                    } else {
                        // Bilingual typing needs an English policy, as English typing does; only
                        // TypeVi asks for a Vietnamese one.
                        Lang want = step.kind == StepKind::TypeVi ? Lang::Vi : Lang::En;
                        if (policy->second.lang != want)
                            out.push_back(prefix + ": policy " + optional_policy(step.policy) +
                                          " sai ngôn ngữ");
                    }
                }
                if (step.rounds < 1 || step.rounds > 3)
                    out.push_back(prefix + ": rounds phải 1..3");
                if (step.hint && *step.hint > 3)
                    out.push_back(prefix + ": hint > 3");
                // The negated form also rejects NaN, for which both comparisons are false.
                if (step.ratio && !(*step.ratio >= 0.0 && *step.ratio <= 1.0))
                    out.push_back(prefix + ": ratio ngoài 0..1");
                if (step.kind != StepKind::Quiz && step.onWrong != QuizOnWrong::None)
                    out.push_back(prefix + ": onWrong chỉ dùng cho quiz");
            }
        }
        // Each level must be covered exactly once. Rows [1, 3] and [3, 5] cover level 3 twice,
        // while [1, 2] and [4, 5] leave it at 0; both are reported.
        for (int s = 1; s <= 5; ++s)
            if (covers[s] != 1)
                out.push_back("pipeline " + p.id + " phủ mức " + std::to_string(s) + " " +
                              std::to_string(covers[s]) + " lần (phải đúng 1)");
    }
}

void check_evaluation(const Evaluation &e, std::vector<std::string> &out) {
    // Integer and floating-point settings are widened to double so one loop can test them all. The
    // names are the paths shown in messages.
    const std::pair<const char *, double> positive[] = {
        {"defaultBaselineCpm", e.defaultBaselineCpm},
        {"fluentRatioFloor", e.fluentRatioFloor},
        {"firstKeyHesitationMs", e.firstKeyHesitationMs},
        {"interKeyHesitationMs", e.interKeyHesitationMs},
        {"idleMs", e.idleMs},
        {"memGapDays", e.memGapDays},
        {"weights.speedCapRatio", e.weights.speedCapRatio},
    };
    for (const auto &[name, value] : positive)
        if (!(std::isfinite(value) && value > 0))
            out.push_back(std::string("evaluation.") + name + " phải > 0");
    if (!(e.memAlpha > 0 && e.memAlpha <= 1))
        out.emplace_back("evaluation.memAlpha phải trong (0,1]");
    if (e.memKeep == 0)
        out.emplace_back("evaluation.memKeep phải > 0");
    if (e.quizMasteryCap < 1 || e.quizMasteryCap > 5)
        out.emplace_back("evaluation.quizMasteryCap phải 1..5");
    // The pool minimum may not exceed the option count: 4 options with a minimum of 4 pass, with a
    // minimum of 5 they fail.
    if (e.quizOptionCount < 2 || e.quizOptionCount > 6 || e.quizMinPool < 2 ||
        e.quizMinPool > e.quizOptionCount)
        out.emplace_back("evaluation.quizOptionCount 2..6 và 2 <= quizMinPool <= quizOptionCount");
    for (const auto &grade : e.requeueOnGrades)
        if (grade != "fluent" && grade != "steady" && grade != "slip" && grade != "struggle")
            out.push_back("evaluation.requeueOnGrades có hạng lạ: " + grade);
    const auto &t = e.masteryTransitions;
    // Neighbouring stages may be equal, so 1, 2, 2, 5 passes, but they may not go backwards: 1, 3,
    // 2, 5 fails.
    if (!(1 <= t.stageFloor && t.stageFloor <= t.stageLowHint && t.stageLowHint <= t.stageNoHint &&
          t.stageNoHint <= t.stageMastered && t.stageMastered <= 5))
        out.emplace_back("masteryTransitions: cần 1 <= stageFloor <= stageLowHint <= stageNoHint "
                         "<= stageMastered <= 5");
}

} // namespace

std::vector<std::string> validate(const StudyConfigV2 &c) {
    std::vector<std::string> out;

    if (c.schemaVersion != 2)
        out.emplace_back("schemaVersion phải là 2");
    // A version made only of white space counts as empty. The else keeps this to one message per
    // version.
    if (trim_white_space(c.configVersion).empty())
        out.emplace_back("configVersion rỗng");
    else if (has_control_character(c.configVersion))
        out.emplace_back("configVersion chứa ký tự điều khiển");

    std::vector<int> levels;
    for (const auto &h : c.hintLevels)
        levels.push_back(h.level);
    // Sorting a copy makes the order of the levels irrelevant, while a gap or repeat still fails:
    // 3, 1, 0, 2 passes and 0, 1, 2, 2 does not. The message prints the unsorted list.
    std::vector<int> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != std::vector<int>{0, 1, 2, 3})
        out.push_back("hintLevels phải đủ 0..3 mỗi mức 1 lần, có " + number_list(levels));
    if (std::any_of(c.hintLevels.begin(), c.hintLevels.end(),
                    [](const HintLevelDef &h) { return h.level == 3 && !h.showText; }))
        out.emplace_back("hintLevels[3] phải showText");
    if (std::any_of(c.hintLevels.begin(), c.hintLevels.end(), [](const HintLevelDef &h) {
            return h.level == 0 && (h.showText || h.showFirstLetter || h.showWordLength);
        }))
        out.emplace_back("hintLevels[0] không được hiện gì");

    std::vector<int> stages;
    for (const auto &m : c.masteryStages)
        stages.push_back(m.level);
    // Stages may be left out altogether, but once present they must be complete and in ascending
    // order, since this list is not sorted first.
    if (!stages.empty() && stages != std::vector<int>{0, 1, 2, 3, 4, 5})
        out.push_back("masteryStages phải là 0..5, có " + number_list(stages));

    // These policy names must exist whether or not a pipeline step refers to them.
    for (const char *name : {"en_default", "vi_default", "en_r1_correction", "passage_default"})
        if (!c.typingPolicies.contains(name))
            out.push_back(std::string("thiếu typingPolicies.") + name);
    for (const auto &[name, policy] : c.typingPolicies)
        if (policy.viMethod && policy.lang == Lang::En)
            out.push_back("typingPolicies." + name + ": viMethod chỉ dùng cho lang vi");
    // A missing vi_default was reported above, so only the language of a present one is tested
    // here.
    if (auto vi = c.typingPolicies.find("vi_default");
        vi != c.typingPolicies.end() && vi->second.lang == Lang::En)
        out.emplace_back("typingPolicies.vi_default phải lang vi");

    std::vector<std::string> keys;
    for (const auto &entry : c.displayByMastery)
        keys.push_back(entry.first);
    // Compares the keys in iteration order against the exact list, so a missing, extra or
    // differently spelled key fails.
    if (keys != std::vector<std::string>{"1", "2", "3", "4", "5"}) {
        std::string list = "[";
        for (std::size_t i = 0; i < keys.size(); ++i)
            list += (i > 0 ? ", " : "") + quote_text(keys[i]);
        out.push_back("displayByMastery phải có khoá 1..5, có " + list + "]");
    }
    for (const auto &[key, rule] : c.displayByMastery) {
        if (rule.defaultHint > 3)
            out.push_back("displayByMastery." + key + ".defaultHint > 3");
        if (rule.glossMode != "full" && rule.glossMode != "meaning_only" &&
            rule.glossMode != "hidden")
            out.push_back("displayByMastery." + key + ".glossMode lạ: " + rule.glossMode);
    }

    check_pipelines(c, out);
    check_evaluation(c.evaluation, out);

    // The stage range applies to each rule, whereas the hint is tested only for MinHintForStage.
    for (const auto &r : c.conflictRules)
        if (r.stage < 1 || r.stage > 5 ||
            (r.rule == ConflictRuleKind::MinHintForStage && r.hint > 3))
            out.push_back("conflictRules " + rule_text(r) + " ngoài phạm vi");

    for (const auto &[key, value] : c.defaultPrefs)
        if (!pref_from_name(key))
            out.push_back("defaultPrefs có khoá lạ: " + key);

    return out;
}

// Keeps two failures apart: a value that cannot be read as a config is a schema error with one
// detail, and a readable config that breaks rules is an invalid error carrying the whole message
// list.
StudyConfigV2 parse_and_validate(const Json &value) {
    StudyConfigV2 config;
    try {
        config = read_study_config(value);
    } catch (const CoreError &e) {
        throw ConfigError::schema(e.detail());
    }
    auto messages = validate(config);
    if (!messages.empty())
        throw ConfigError::invalid(std::move(messages));
    return config;
}

} // namespace qw
