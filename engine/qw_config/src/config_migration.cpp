/*
 * Brings a remote configuration document to schema version 2 and lays one JSON value over another.
 * migrate() reads the version, refuses one above 2, rebuilds an older document through migrate_v1,
 * then for old and current documents alike rewrites the old step kind and drops unknown top-level
 * keys. The old quiz block is carried over by writing its settings into copies of the built-in
 * pipelines and evaluation, which is why the built-in value is passed down. The work is done on
 * untyped JSON: parts of an unexpected shape are skipped or passed on, and only the root and
 * "schemaVersion" raise an error here.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "qw/config_resolver.h"
#include "qw/json_writer.h"
#include "qw/saturating.h"

namespace qw {

namespace {

// The keys migrate() keeps. A new top-level key of the configuration has to be listed here, with
// the array size raised, or it is dropped from remote copies.
constexpr std::array<std::string_view, 10> kTopKeys = {
    "schemaVersion",    "configVersion", "masteryStages", "hintLevels",    "typingPolicies",
    "displayByMastery", "pipelines",     "evaluation",    "conflictRules", "defaultPrefs"};

// The member `key` of `v`; null when `v` is not an object or has no such member.
const Json *member(const Json &v, std::string_view key) {
    if (!v.is_object())
        return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// The writable form, for rows and steps changed in place. Unlike operator[] it does not insert a
// missing key.
Json *member(Json &v, std::string_view key) {
    if (!v.is_object())
        return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// Takes the result of member() directly, null included. 3 gives 3; -1, 2.0 and "3" give nothing.
// Integers may be stored signed or unsigned, so both forms are read.
std::optional<std::uint64_t> non_negative(const Json *v) {
    if (v == nullptr)
        return std::nullopt;
    if (v->is_number_unsigned())
        return v->get<std::uint64_t>();
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
}

bool has_text(const Json *array, std::string_view text) {
    if (array == nullptr || !array->is_array())
        return false;
    return std::any_of(array->begin(), array->end(), [&](const Json &e) {
        return e.is_string() && e.get_ref<const std::string &>() == text;
    });
}

// Hint levels of the old wireframe block: objects only, without their legacy key, in stable
// order of "level".
Json migrate_hint_levels(const Json &levels) {
    std::vector<Json> kept;
    for (const auto &e : levels) {
        if (!e.is_object())
            continue;
        Json copy = e;
        copy.erase("legacySessionHint");
        kept.push_back(std::move(copy));
    }
    // A level that is missing or not a non-negative integer sorts as 0, at the front.
    std::stable_sort(kept.begin(), kept.end(), [](const Json &a, const Json &b) {
        return non_negative(member(a, "level")).value_or(0) <
               non_negative(member(b, "level")).value_or(0);
    });
    return Json(std::move(kept));
}

// The old quiz block: quiz ratios of the "vocab" rows by their stage, and quiz sizes.
void migrate_quiz(const Json &cq, const Json &builtin, Json &out) {
    // Starts from all the built-in pipelines, because merge() replaces arrays whole: a list
    // holding only the changed rows would lose the others.
    const Json *builtin_pipelines = member(builtin, "pipelines");
    Json pipelines = builtin_pipelines ? *builtin_pipelines : Json::array();

    // Only an explicit false turns quizzes off; a missing or non-boolean value leaves them on.
    const Json *enabled = member(cq, "enabledByDefault");
    const bool quiz_on = !(enabled && enabled->is_boolean() && !enabled->get<bool>());

    std::vector<std::pair<std::uint64_t, double>> pairs; // (stage bound, ratio)
    if (const Json *rules = member(cq, "rules"); rules && rules->is_array()) {
        for (const auto &rule : *rules) {
            auto max_mastery = non_negative(member(rule, "maxMastery"));
            const Json *steps = member(rule, "steps");
            if (!max_mastery || !steps || !steps->is_array())
                continue;
            // A rule without a quiz step still counts, with ratio 0. A rule with one but no
            // numeric ratio is left out, so a rule with a higher bound can apply instead.
            double ratio = 0.0;
            if (has_text(steps, "quiz")) {
                const Json *r = member(rule, "quizRatio");
                if (!r || !r->is_number())
                    continue;
                ratio = r->get<double>();
            }
            // Old mastery values are one below the stages: "maxMastery" 0 becomes bound 1. The
            // addition saturates, so a huge value does not wrap round to 0.
            pairs.emplace_back(sat_add<std::uint64_t>(*max_mastery, 1), ratio);
        }
    }

    if (pipelines.is_array()) {
        for (auto &p : pipelines) {
            const Json *id = member(p, "id");
            if (!id || !id->is_string() || id->get_ref<const std::string &>() != "vocab")
                continue;
            Json *rows = member(p, "rows");
            if (!rows || !rows->is_array())
                continue;
            for (auto &row : *rows) {
                std::uint64_t m = 1;
                if (const Json *range = member(row, "mastery");
                    range && range->is_array() && !range->empty())
                    m = non_negative(&(*range)[0]).value_or(1);
                // Picks the smallest bound that reaches the row's first stage; of equal bounds the
                // first wins. With "maxMastery" 1 and 3 the bounds are 2 and 4: a row starting at
                // stage 3 takes the second rule, and one starting at 5 finds none and gets ratio
                // 0.
                const std::pair<std::uint64_t, double> *best = nullptr;
                for (const auto &pair : pairs)
                    if (pair.first >= m && (!best || pair.first < best->first))
                        best = &pair;
                const double ratio = quiz_on && best ? best->second : 0.0;
                Json *steps = member(row, "steps");
                if (!steps || !steps->is_array())
                    continue;
                for (auto &step : *steps) {
                    const Json *kind = member(step, "kind");
                    if (kind && kind->is_string() && kind->get_ref<const std::string &>() == "quiz")
                        step["ratio"] = ratio;
                }
            }
        }
    }
    out["pipelines"] = std::move(pipelines);

    // "optionCount" is the gate: without a valid one the pool size and the cap are ignored too,
    // and no evaluation is written.
    if (auto count = non_negative(member(cq, "optionCount"))) {
        const Json *builtin_eval = member(builtin, "evaluation");
        Json eval = builtin_eval ? *builtin_eval : Json::object();
        if (!eval.is_object())
            eval = Json::object();
        eval["quizOptionCount"] = *count;
        if (auto pool = non_negative(member(cq, "minPoolSize")))
            eval["quizMinPool"] = *pool;
        // Shifted by one like the rule bounds: a cap of 2 becomes 3.
        if (auto cap = non_negative(member(cq, "masteryQuizCap")))
            eval["quizMasteryCap"] = sat_add<std::uint64_t>(*cap, 1);
        out["evaluation"] = std::move(eval);
    }
}

Json migrate_v1(const Json &doc, const Json &builtin) {
    Json out = Json::object();
    out["schemaVersion"] = 2;
    // Without a text "configVersion" the name comes from the old "version" number: 3 gives
    // "legacy-v3", none gives "legacy-v1".
    if (const Json *v = member(doc, "configVersion"); v && v->is_string())
        out["configVersion"] = *v;
    else
        out["configVersion"] =
            "legacy-v" + std::to_string(non_negative(member(doc, "version")).value_or(1));

    if (const Json *wf = member(doc, "wireframeV2"))
        if (const Json *levels = member(*wf, "hintLevels"); levels && levels->is_array())
            out["hintLevels"] = migrate_hint_levels(*levels);

    if (const Json *cq = member(doc, "combineQuizWithTyping"))
        migrate_quiz(*cq, builtin, out);

    // Runs last, so that the converted values already in out win over the document's own keys of
    // the same name, such as "pipelines" after a quiz migration.
    for (const auto &[key, v] : doc.items()) {
        if (key == "version" || key == "combineQuizWithTyping" || key == "wireframeV2" ||
            out.contains(key))
            continue;
        out[key] = v;
    }
    return out;
}

// The old step kind "listen_and_type" becomes English typing read aloud when shown.
void migrate_step_kinds(Json &doc) {
    Json *pipelines = member(doc, "pipelines");
    if (!pipelines || !pipelines->is_array())
        return;
    for (auto &p : *pipelines) {
        Json *rows = member(p, "rows");
        if (!rows || !rows->is_array())
            continue;
        for (auto &row : *rows) {
            Json *steps = member(row, "steps");
            if (!steps || !steps->is_array())
                continue;
            for (auto &step : *steps) {
                const Json *kind = member(step, "kind");
                if (!kind || !kind->is_string() ||
                    kind->get_ref<const std::string &>() != "listen_and_type")
                    continue;
                step["kind"] = "type_en";
                step["readsOnShow"] = true;
                // A policy the step already has is kept.
                if (!step.contains("policy"))
                    step["policy"] = "en_default";
            }
        }
    }
}

// "schemaVersion" read like the configuration's other integer fields, except that an integral
// number written with a fraction ("2.0") counts as well; absent means version 1.
std::uint64_t schema_version(const Json &doc) {
    // 2 and 2.0 give 2; -1, 2.5 and "2" are errors.
    const Json *v = member(doc, "schemaVersion");
    if (v == nullptr)
        return 1;
    if (auto n = non_negative(v))
        return *n;
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (d >= 0 && std::floor(d) == d) {
            // Converting a double of 2^64 or more to uint64_t is undefined, so such a number is
            // reported as too new here, before any cast.
            if (d < 0x1p64)
                return static_cast<std::uint64_t>(d);
            throw ConfigError::schema("schemaVersion " + format_json_double(d) +
                                      " mới hơn app (2)");
        }
    }
    throw ConfigError::schema("schemaVersion phải là số nguyên không âm");
}

} // namespace

Json merge(Json base, const Json &overlay) {
    // Laying {"a":{"y":3}} over {"a":{"x":1,"y":2}} gives {"a":{"x":1,"y":3}}: the recursion goes
    // down only while both sides are objects.
    if (!base.is_object() || !overlay.is_object())
        return overlay;
    for (const auto &[key, v] : overlay.items()) {
        auto it = base.find(key);
        if (it == base.end())
            base.emplace(key, v);
        else
            *it = merge(std::move(*it), v);
    }
    return base;
}

Json migrate(const Json &value, const Json &builtin) {
    if (!value.is_object())
        throw ConfigError::schema("config gốc phải là object");
    const std::uint64_t version = schema_version(value);
    if (version > 2)
        throw ConfigError::schema("schemaVersion " + std::to_string(version) + " mới hơn app (2)");
    // Versions 0 and 1 both take the old path.
    Json out = version == 2 ? value : migrate_v1(value, builtin);
    out["schemaVersion"] = 2; // 2.0 reads as the integer it stands for
    migrate_step_kinds(out);
    // erase() returns the next element, so the iterator advances by itself only when the key is
    // kept.
    for (auto it = out.begin(); it != out.end();) {
        if (std::find(kTopKeys.begin(), kTopKeys.end(), it.key()) == kTopKeys.end())
            it = out.erase(it);
        else
            ++it;
    }
    return out;
}

} // namespace qw
