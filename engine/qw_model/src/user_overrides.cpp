/*
 * Reads a learner's override document and lays it over a study configuration, giving back the
 * changed configuration, the resolved switches and a list of warnings. The text reader hands the
 * parsed root to the node reader, and apply_overrides then works on its own copy of the
 * configuration. An override for an unknown stage or switch is dropped with a warning while the
 * others still apply. Hints and rounds are cut to their ranges when applied, not when read, so
 * UserOverrides holds the numbers as stored.
 */
#include "qw/user_overrides.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "qw/white_space.h"

namespace qw {

namespace {

std::map<std::string, std::uint8_t> read_stage_map(const ObjectReader &r, std::string_view key) {
    return r.with_default<std::map<std::string, std::uint8_t>>(key, {});
}

// The stage a key of "roundsByStage" names when it reads as a number 0..255.
std::optional<std::uint8_t> stage_number(std::string_view key) {
    unsigned value = 0;
    // from_chars takes no sign or leading space, and the end test below refuses trailing text: "3"
    // gives 3, while "3x", "-1", "256" and an empty key give none.
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (ec != std::errc() || end != key.data() + key.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Splits every row covering a remembered stage into single-stage rows, giving English and
// bilingual typing steps the stage's rounds.
void apply_rounds(StudyConfigV2 &config, const std::map<std::uint8_t, std::uint8_t> &rounds) {
    for (auto &pipeline : config.pipelines) {
        std::vector<PipelineRow> rows;
        rows.reserve(pipeline.rows.size());
        for (auto &row : pipeline.rows) {
            const int lo = row.mastery[0];
            const int hi = row.mastery[1];
            bool covers = false;
            for (const auto &entry : rounds)
                covers = covers || (lo <= entry.first && entry.first <= hi);
            if (hi < lo || !covers) {
                rows.push_back(std::move(row));
                continue;
            }
            // With rounds {3: 2}, a row for 2..4 becomes three rows in the same place, and only
            // the one for 3 gets 2 typing rounds. The counter is an int because a std::uint8_t
            // would wrap to 0 after 255 and never pass hi = 255.
            for (int s = lo; s <= hi; ++s) {
                PipelineRow copy = row;
                copy.mastery = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s)};
                auto it = rounds.find(static_cast<std::uint8_t>(s));
                if (it != rounds.end())
                    for (auto &step : copy.steps)
                        if (step.kind == StepKind::TypeEn || step.kind == StepKind::TypeBilingual)
                            step.rounds = it->second;
                rows.push_back(std::move(copy));
            }
        }
        pipeline.rows = std::move(rows);
    }
}

} // namespace

// No value means the learner made no choice, which differs from a stored false.
std::optional<bool> UserOverrides::pref(Pref p) const {
    auto it = prefs.find(std::string(pref_name(p)));
    if (it == prefs.end())
        return std::nullopt;
    return it->second;
}

UserOverrides read_user_overrides(const JsonNode &node) {
    ObjectReader r(node);
    UserOverrides o;
    o.hintByStage = read_stage_map(r, "hintByStage");
    o.roundsByStage = read_stage_map(r, "roundsByStage");
    r.with_member("viMethod", [&](const JsonNode &m) {
        // A null counts as not set, so apply_overrides keeps the configuration's own value.
        if (!m.is_null())
            o.viMethod = read_vi_method(m);
    });
    r.with_member("bilingualOrder", [&](const JsonNode &m) {
        if (!m.is_null())
            o.bilingualOrder = read_bilingual_order(m);
    });
    o.prefs = r.with_default<std::map<std::string, bool>>("prefs", {});
    return o;
}

UserOverrides read_user_overrides_text(std::string_view text) {
    // Blank text means no overrides and must not reach the parser, since it is not valid JSON.
    if (trim_white_space(text).empty())
        return {};
    JsonDocument doc = JsonDocument::parse(text);
    return read_user_overrides(doc.root());
}

AppliedOverrides apply_overrides(StudyConfigV2 config, const UserOverrides &overrides) {
    AppliedOverrides out;
    auto &warnings = out.warnings;

    for (const auto &[key, value] : overrides.hintByStage) {
        auto rule = config.displayByMastery.find(key);
        if (rule == config.displayByMastery.end()) {
            warnings.push_back("override hint_by_stage." + key + ": mức lạ, bỏ qua");
            continue;
        }
        int h = std::min<int>(value, 3);
        // A validated configuration has rules only under "1".."5", which all name a stage.
        auto stage = stage_number(key);
        // h only rises here, so several floors for one stage end at the highest, with a warning
        // for each raise. An override of 0 under floors 1 and then 2 warns twice and ends at 2.
        for (const auto &c : config.conflictRules) {
            if (c.rule == ConflictRuleKind::MinHintForStage && stage && c.stage == *stage &&
                c.hint > h) {
                warnings.push_back("xung đột: gợi ý " + std::to_string(h) + " ở mức " +
                                   std::to_string(*stage) + " thấp hơn sàn " +
                                   std::to_string(c.hint) + ", dùng " + std::to_string(c.hint));
                h = c.hint;
            }
        }
        rule->second.defaultHint = static_cast<std::uint8_t>(h);
    }

    std::map<std::uint8_t, std::uint8_t> rounds;
    for (const auto &[key, value] : overrides.roundsByStage) {
        auto stage = stage_number(key);
        if (!stage || !config.displayByMastery.contains(key)) {
            warnings.push_back("override rounds_by_stage." + key + ": mức lạ, bỏ qua");
            continue;
        }
        // Out-of-range rounds are cut without a warning: 0 becomes 1 and 9 becomes 3.
        rounds[*stage] = static_cast<std::uint8_t>(std::clamp<int>(value, 1, 3));
    }
    if (!rounds.empty())
        apply_rounds(config, rounds);

    if (overrides.viMethod)
        for (auto &[name, policy] : config.typingPolicies)
            if (policy.lang == Lang::Vi)
                policy.viMethod = overrides.viMethod;

    if (overrides.bilingualOrder)
        for (auto &pipeline : config.pipelines)
            pipeline.bilingualOrder = *overrides.bilingualOrder;

    // Three layers, the later winning: true for each known switch, then the configuration's
    // defaults, then the learner's choices.
    for (Pref p : kAllPrefs)
        out.prefs[std::string(pref_name(p))] = true;
    for (const auto &[key, value] : config.defaultPrefs)
        if (pref_from_name(key)) // the map holds exactly the six switches
            out.prefs[key] = value;
    for (const auto &[key, value] : overrides.prefs) {
        if (pref_from_name(key))
            out.prefs[key] = value;
        else
            warnings.push_back("override prefs." + key + ": khoá lạ, bỏ qua");
    }

    // Moved only here, because the steps above still read the configuration.
    out.config = std::move(config);
    return out;
}

std::string write_prefs(const PrefMap &prefs) {
    return to_json_text(prefs);
}

} // namespace qw
