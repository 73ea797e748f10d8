/*
 * Checks how a remote copy and user overrides are laid over the built-in configuration, and what
 * the caller is told about it. resolve_config returns a snapshot and warnings: a refused remote
 * copy leaves one warning and the built-in configuration in force, whereas unreadable overrides
 * throw. The layers beneath are then tested alone: merge, accept_remote, from_bundle_json, and
 * migrate, which turns a version-1 document into a partial version-2 one. Literal labels, row
 * indices and hint values mirror the built-in document, so editing that document can call for
 * edits here.
 */
#include <gtest/gtest.h>

#include "config_fixture.h"
#include "qw/core_error.h"

namespace qw {
namespace {

using Warnings = std::vector<std::string>;

const ConfigResolver &resolver() {
    return ConfigResolver::bundled();
}
using test::builtin;

// What follows this prefix is the same text that CoreError::detail() gives when
// validate_remote_config refuses the copy; RemoteCopies checks both against one string.
const std::string kRejected = "remote config bị loại, dùng bundle: ";

// Overrides of blank characters count as none: two spaces are not JSON, yet there is neither a
// warning nor an error.
TEST(Resolve, WithoutRemoteOrOverridesIsTheBuiltInCopy) {
    Resolution r = resolve_config(std::nullopt, "  ");
    EXPECT_EQ(r.warnings, Warnings{});
    const auto &s = *r.snapshot;
    EXPECT_EQ(s.source(), ConfigSource::Bundled);
    EXPECT_EQ(s.config(), builtin());
    EXPECT_EQ(s.version(), "2026.11.27-1");
    EXPECT_EQ(s.prefs(), builtin().defaultPrefs);
    EXPECT_FALSE(s.pref(Pref::SelfRate));
    EXPECT_TRUE(s.pref(Pref::Quiz));
    EXPECT_EQ(s.fingerprint(), SessionConfigSnapshot::bundled()->fingerprint());
    EXPECT_EQ(SessionConfigSnapshot::bundled(), SessionConfigSnapshot::bundled());
}

TEST(Resolve, FingerprintIsFnv1aOfConfigAndSwitches) {
    const auto &s = *SessionConfigSnapshot::bundled();
    // The hashed text is a two-element JSON array, configuration first and switches second.
    // Another order or separator would give other fingerprints for the same settings.
    std::string text = "[" + write_study_config(s.config()) + "," + write_prefs(s.prefs()) + "]";
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // The bytes must be unsigned: a signed char above 0x7f would be sign-extended to 64 bits, and
    // the xor would disturb the upper bits of h.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    EXPECT_EQ(s.fingerprint(), h);
    EXPECT_EQ(config_fingerprint(s.config(), s.prefs()), h);
}

TEST(Resolve, FingerprintFollowsConfigAndSwitchesOnly) {
    // Stage 2 already has default hint 2 and viMethod is already telex, so those overrides repeat
    // what is in force, and an unknown switch is skipped. In the second loop, hint 1 and vni do
    // change the fingerprint.
    const std::uint64_t base = SessionConfigSnapshot::bundled()->fingerprint();
    // Nothing that changes neither the configuration nor a switch changes it.
    for (const char *same : {"{}", R"({"prefs":{"quiz":true}})", R"({"hintByStage":{"2":2}})",
                             R"({"prefs":{"unknown":false}})", R"({"viMethod":"telex"})"})
        EXPECT_EQ(resolve_config(std::nullopt, same).snapshot->fingerprint(), base) << same;
    EXPECT_EQ(resolve_config(R"({"schemaVersion":2})", "{}").snapshot->fingerprint(), base);

    Resolution off = resolve_config(std::nullopt, R"({"prefs":{"quiz":false}})");
    // A switch override lands in the snapshot's prefs and leaves config().defaultPrefs alone, so
    // the new fingerprint comes from the second element of the hashed array only.
    EXPECT_EQ(write_study_config(off.snapshot->config()), write_study_config(builtin()));
    EXPECT_NE(off.snapshot->fingerprint(), base);
    EXPECT_FALSE(off.snapshot->pref(Pref::Quiz));
    for (const char *other : {R"({"hintByStage":{"2":1}})", R"({"viMethod":"vni"})",
                              R"({"roundsByStage":{"3":2}})", R"({"prefs":{"self_rate":true}})"})
        EXPECT_NE(resolve_config(std::nullopt, other).snapshot->fingerprint(), base) << other;
}

struct RemoteCase {
    const char *name;
    std::string remote;
    std::string warning; // empty: accepted
    std::string version; // of the configuration in force
};

class RemoteCopies : public testing::TestWithParam<RemoteCase> {};

// Sends the text through both entry points and requires them to agree: resolve_config falls back
// with a warning where validate_remote_config throws, with the same message.
TEST_P(RemoteCopies, AcceptedOrRejectedWithAWarning) {
    const RemoteCase &c = GetParam();
    Resolution r = resolve_config(c.remote, "");
    if (c.warning.empty()) {
        EXPECT_EQ(r.warnings, Warnings{});
        EXPECT_EQ(r.snapshot->source(), ConfigSource::Remote);
        EXPECT_EQ(validate_remote_config(c.remote), c.version);
    } else {
        EXPECT_EQ(r.warnings, Warnings{kRejected + c.warning});
        EXPECT_EQ(r.snapshot->source(), ConfigSource::Bundled);
        EXPECT_EQ(r.snapshot->config(), builtin());
        try {
            validate_remote_config(c.remote);
            ADD_FAILURE() << "accepted";
        } catch (const CoreError &e) {
            EXPECT_EQ(e.kind(), CoreError::Kind::Config);
            EXPECT_EQ(e.detail(), c.warning);
        }
    }
    EXPECT_EQ(r.snapshot->version(), c.version);
}

// Warnings with "schema:" come from the document's shape or version, those with "invalid:" from
// validate, whose messages are joined with "; ": an empty pipelines list breaks two rules and
// yields two parts. An object without schemaVersion counts as version 1 and is migrated, so {}
// gets the label legacy-v1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteCopies,
    testing::Values(
        RemoteCase{"empty_object_is_version_one", "{}", "", "legacy-v1"},
        RemoteCase{"version_number", R"({"version":7,"appControl":{}})", "", "legacy-v7"},
        RemoteCase{"version_two_keeps_builtin_label", R"({"schemaVersion":2})", "", "2026.11.27-1"},
        RemoteCase{"own_label", R"({"schemaVersion":2,"configVersion":"r-9"})", "", "r-9"},
        RemoteCase{"too_new", R"({"schemaVersion":3})", "schema: schemaVersion 3 mới hơn app (2)",
                   "2026.11.27-1"},
        RemoteCase{"array", "[1,2]", "schema: config gốc phải là object", "2026.11.27-1"},
        RemoteCase{"text", R"("x")", "schema: config gốc phải là object", "2026.11.27-1"},
        RemoteCase{"empty_pipelines", R"({"schemaVersion":2,"pipelines":[]})",
                   "invalid: pipelines rỗng; cần 1 pipeline mặc định (skills có \"*\")",
                   "2026.11.27-1"},
        RemoteCase{"null_evaluation", R"({"schemaVersion":2,"evaluation":null})",
                   "schema: expected an object, found null at $.evaluation", "2026.11.27-1"},
        RemoteCase{"bad_value", R"({"schemaVersion":2,"evaluation":{"memKeep":0}})",
                   "invalid: evaluation.memKeep phải > 0", "2026.11.27-1"},
        // Repeated keys: refused in either order and at any depth, never the last one kept.
        RemoteCase{"repeated_schema_version_new_first", R"({"schemaVersion":3,"schemaVersion":2})",
                   "schema: field \"schemaVersion\" given twice at $", "2026.11.27-1"},
        RemoteCase{"repeated_schema_version_old_first", R"({"schemaVersion":2,"schemaVersion":3})",
                   "schema: field \"schemaVersion\" given twice at $", "2026.11.27-1"},
        RemoteCase{"repeated_config_version",
                   R"({"schemaVersion":2,"configVersion":"a","configVersion":"b"})",
                   "schema: field \"configVersion\" given twice at $", "2026.11.27-1"},
        RemoteCase{"repeated_nested_key",
                   R"({"schemaVersion":2,"evaluation":{"memKeep":5,"memKeep":6}})",
                   "schema: field \"memKeep\" given twice at $.evaluation", "2026.11.27-1"},
        RemoteCase{"repeated_key_in_legacy_copy", R"({"wireframeV2":{"a":[{"x":1,"x":2}]}})",
                   "schema: field \"x\" given twice at $.wireframeV2.a[0]", "2026.11.27-1"},
        // The schema version is an integer field; a whole number with a fraction counts.
        RemoteCase{"schema_version_two_point_zero", R"({"schemaVersion":2.0})", "", "2026.11.27-1"},
        RemoteCase{"schema_version_one_point_zero", R"({"schemaVersion":1.0,"version":3})", "",
                   "legacy-v3"},
        RemoteCase{"schema_version_three_point_zero", R"({"schemaVersion":3.0})",
                   "schema: schemaVersion 3 mới hơn app (2)", "2026.11.27-1"},
        RemoteCase{"schema_version_huge", R"({"schemaVersion":1e30})",
                   "schema: schemaVersion 1e30 mới hơn app (2)", "2026.11.27-1"},
        RemoteCase{"schema_version_negative", R"({"schemaVersion":-1})",
                   "schema: schemaVersion phải là số nguyên không âm", "2026.11.27-1"},
        RemoteCase{"schema_version_fraction", R"({"schemaVersion":1.5})",
                   "schema: schemaVersion phải là số nguyên không âm", "2026.11.27-1"},
        RemoteCase{"schema_version_text", R"({"schemaVersion":"2"})",
                   "schema: schemaVersion phải là số nguyên không âm", "2026.11.27-1"},
        RemoteCase{"schema_version_null", R"({"schemaVersion":null})",
                   "schema: schemaVersion phải là số nguyên không âm", "2026.11.27-1"},
        // A label of control characters is no label, like an empty one.
        RemoteCase{"nul_config_version", R"({"schemaVersion":2,"configVersion":"\u0000"})",
                   "invalid: configVersion chứa ký tự điều khiển", "2026.11.27-1"},
        RemoteCase{"control_in_config_version",
                   R"({"schemaVersion":2,"configVersion":"v1\u001b[2J"})",
                   "invalid: configVersion chứa ký tự điều khiển", "2026.11.27-1"},
        RemoteCase{"c1_control_in_config_version",
                   R"({"schemaVersion":2,"configVersion":"v\u0085"})",
                   "invalid: configVersion chứa ký tự điều khiển", "2026.11.27-1"},
        RemoteCase{"empty_config_version", R"({"schemaVersion":2,"configVersion":""})",
                   "invalid: configVersion rỗng", "2026.11.27-1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Resolve, UnparsableRemoteWarnsWithTheJsonError) {
    // A text that is present but does not parse is a refused copy, unlike std::nullopt, which
    // brings no warning. "{} x" is refused for the text after a complete value.
    for (const char *text : {"", "not json", "{\"schemaVersion\":", "{} x"}) {
        Resolution r = resolve_config(text, "{}");
        ASSERT_EQ(r.warnings.size(), 1u) << text;
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // parser's own wording is left open.
        EXPECT_EQ(r.warnings[0].rfind(kRejected + "json: ", 0), 0u) << r.warnings[0];
        EXPECT_GT(r.warnings[0].size(), kRejected.size() + 6);
        EXPECT_EQ(r.snapshot->source(), ConfigSource::Bundled);
    }
}

TEST(Resolve, RemoteWarningComesBeforeOverrideWarnings) {
    Resolution r = resolve_config(R"({"schemaVersion":5})", R"({"prefs":{"sound":true}})");
    EXPECT_EQ(r.warnings, (Warnings{kRejected + "schema: schemaVersion 5 mới hơn app (2)",
                                    "override prefs.sound: khoá lạ, bỏ qua"}));
}

// The remote copy touches only stage 3, the override only stage 4. Stage 3 keeps its built-in
// glossMode because nested objects are merged key by key.
TEST(Resolve, OverridesApplyOnTopOfTheRemoteCopy) {
    Resolution r =
        resolve_config(R"({"schemaVersion":2,"displayByMastery":{"3":{"defaultHint":2}}})",
                       R"({"hintByStage":{"4":1}})");
    EXPECT_EQ(r.warnings, Warnings{});
    EXPECT_EQ(r.snapshot->source(), ConfigSource::Remote);
    EXPECT_EQ(r.snapshot->config().displayByMastery.at("3").defaultHint, 2);
    EXPECT_EQ(r.snapshot->config().displayByMastery.at("3").glossMode, "meaning_only");
    EXPECT_EQ(r.snapshot->config().displayByMastery.at("4").defaultHint, 1);
}

// Overrides have no fallback. Even with an acceptable remote copy, the value 300 makes the whole
// call throw, and no snapshot is returned.
TEST(Resolve, UnreadableOverridesFailWithJsonError) {
    try {
        resolve_config(R"({"schemaVersion":2})", R"({"hintByStage":{"1":300}})");
        FAIL();
    } catch (const CoreError &e) {
        EXPECT_EQ(e.kind(), CoreError::Kind::Json);
        EXPECT_EQ(e.text(), "json: integer out of range at $.hintByStage[\"1\"]");
    }
}

// `a` is an object on both sides, so `x` survives; `y` and `b` are replaced whole, without joining
// or matching elements. A null is stored as a value, whereas JSON Merge Patch would remove the
// key.
TEST(Merge, ObjectsMergeEverythingElseIsReplaced) {
    const Json base = Json::parse(R"({"a":{"x":1,"y":[1,2]},"b":[1,2,3],"c":1})");
    EXPECT_EQ(merge(base, Json::parse(R"({"a":{"y":[9]},"b":[],"c":null,"d":true})")),
              Json::parse(R"({"a":{"x":1,"y":[9]},"b":[],"c":null,"d":true})"));
    // When either side is not an object there is nothing to merge, and the second argument wins
    // whole.
    EXPECT_EQ(merge(base, Json::array()), Json::array());
    EXPECT_EQ(merge(Json(1), Json::parse(R"({"a":1})")), Json::parse(R"({"a":1})"));
}

TEST(AcceptRemote, ObjectsMergeArraysReplace) {
    StudyConfigV2 c = resolver().accept_remote(
        R"({"schemaVersion":2,"evaluation":{"quizOptionCount":5},"masteryStages":[]})");
    StudyConfigV2 want = builtin();
    want.evaluation.quizOptionCount = 5;
    want.masteryStages.clear();
    EXPECT_EQ(c, want);
}

// A listen_and_type step is rewritten to TypeEn with readsOnShow set, even though this document
// already says version 2. A missing policy becomes en_default; a given one is kept.
TEST(AcceptRemote, LegacyListenAndTypeStep) {
    Json remote = test::builtin_value();
    remote["pipelines"][1]["rows"][3]["steps"][0] = {{"kind", "listen_and_type"}};
    remote["pipelines"][1]["rows"][2]["steps"][0] = {{"kind", "listen_and_type"},
                                                     {"policy", "passage_default"}};
    StudyConfigV2 c = resolver().accept_remote(remote.dump());
    StepSpec want;
    want.kind = StepKind::TypeEn;
    want.policy = "en_default";
    want.readsOnShow = true;
    EXPECT_EQ(c.pipelines[1].rows[3].steps[0], want);
    want.policy = "passage_default";
    EXPECT_EQ(c.pipelines[1].rows[2].steps[0], want);

    // The built-in text is read as it stands, never migrated.
    EXPECT_THROW(ConfigResolver::from_bundle_json(remote.dump()), ConfigError);
}

TEST(FromBundleJson, ErrorsByKind) {
    auto kind_of = [](std::string_view text) {
        try {
            ConfigResolver::from_bundle_json(text);
        } catch (const ConfigError &e) {
            return e.kind();
        }
        // Reached when nothing was thrown. The exception escapes the lambda and fails the test, so
        // an accepted text cannot pass for one of the kinds.
        throw std::logic_error("accepted");
    };
    EXPECT_EQ(kind_of("{"), ConfigError::Kind::Json);
    // Nothing is merged beneath the built-in text, so {} lacks required fields here, although it
    // is a valid remote copy.
    EXPECT_EQ(kind_of("{}"), ConfigError::Kind::Schema);
    Json bad = test::builtin_value();
    // An empty array still has the right type, so reading succeeds and only validate objects.
    bad["pipelines"] = Json::array();
    EXPECT_EQ(kind_of(bad.dump()), ConfigError::Kind::Invalid);
    EXPECT_EQ(ConfigResolver::from_bundle_json(builtin_config_text()).config(), builtin());
}

// ---- Migration of version-1 documents ----

const char *kQuizV1 = R"({"combineQuizWithTyping":{"enabledByDefault":true,"optionCount":3,
    "minPoolSize":3,"masteryQuizCap":1,"rules":[{"maxMastery":1,"steps":["type","quiz"],
    "quizRatio":0.4},{"maxMastery":4,"steps":["type"]}]}})";

// Walks pipeline 0 (vocab) in row and step order. A quiz step without a ratio yields an empty
// optional, so it still shows in the comparison.
std::vector<std::optional<double>> vocab_quiz_ratios(const StudyConfigV2 &c) {
    std::vector<std::optional<double>> out;
    for (const auto &row : c.pipelines[0].rows)
        for (const auto &s : row.steps)
            if (s.kind == StepKind::Quiz)
                out.push_back(s.ratio);
    return out;
}

// Old mastery numbers count one lower than the new stages. The rule with maxMastery 1 has bound 2
// and so serves the quiz steps of stages 1 and 2, both 0.4; the rule with maxMastery 4 names no
// quiz. masteryQuizCap 1 becomes 2 in the same way.
TEST(Migrate, QuizBlockSetsVocabRatiosAndQuizSizes) {
    StudyConfigV2 c = resolver().accept_remote(kQuizV1);
    EXPECT_EQ(c.configVersion, "legacy-v1");
    EXPECT_EQ(vocab_quiz_ratios(c), (std::vector<std::optional<double>>{0.4, 0.4}));
    EXPECT_EQ(c.evaluation.quizOptionCount, 3);
    EXPECT_EQ(c.evaluation.quizMinPool, 3);
    EXPECT_EQ(c.evaluation.quizMasteryCap, 2);
    EXPECT_EQ(c.pipelines[1], builtin().pipelines[1]); // other pipelines unchanged

    std::string off = kQuizV1;
    // The first "true" in the text is the value of enabledByDefault. With the block switched off,
    // the quiz steps stay in place and get ratio 0.0.
    off.replace(off.find("true"), 4, "false");
    EXPECT_EQ(vocab_quiz_ratios(resolver().accept_remote(off)),
              (std::vector<std::optional<double>>{0.0, 0.0}));
}

// The bound is maxMastery + 1, which gives the rules 4, 1, 2, 0, 2 and 2. Bound 0 is below both
// stages; the first rule of bound 2 has no quizRatio and is passed over, so stage 2 takes 0.6 and
// not the later 0.7.
TEST(Migrate, RatioComesFromTheSmallestBoundNotBelowTheRowStage) {
    const Json builtin_value = test::builtin_value();
    Json doc = Json::parse(R"({"combineQuizWithTyping":{"rules":[
        {"maxMastery":3,"steps":["quiz"],"quizRatio":0.3},
        {"maxMastery":0,"steps":["quiz"],"quizRatio":0.9},
        {"maxMastery":1,"steps":["quiz"]},
        {"maxMastery":-1,"steps":["quiz"],"quizRatio":0.1},
        {"maxMastery":1,"steps":["quiz"],"quizRatio":0.6},
        {"maxMastery":1,"steps":["quiz"],"quizRatio":0.7}]}})");
    Json out = migrate(doc, builtin_value);
    const Json &rows = out["pipelines"][0]["rows"];
    EXPECT_EQ(rows[0]["steps"][2]["ratio"], 0.9); // stage 1: bound 1
    EXPECT_EQ(rows[1]["steps"][2]["ratio"], 0.6); // stage 2: bound 2, first of the tie
    EXPECT_FALSE(out.contains("evaluation"));     // no optionCount
    // merge replaces arrays whole, so migrate has to write out the complete pipelines list, with
    // the untouched ones taken from the built-in document.
    EXPECT_EQ(out["pipelines"][1], builtin_value["pipelines"][1]);
}

TEST(Migrate, VersionOneShapes) {
    const Json builtin_value = test::builtin_value();
    // The levels under wireframeV2 win over the top-level hintLevels, the entry 7 is dropped for
    // not being an object, and legacySessionHint is removed. Sorting by level is stable, with a
    // missing level first: a, b1, b2, c. The label comes from version 4, not from configVersion 5.
    Json doc = Json::parse(R"({"schemaVersion":1,"version":4,"configVersion":5,
        "wireframeV2":{"hintLevels":[
            {"level":3,"nameVi":"c","legacySessionHint":5},7,
            {"level":1,"nameVi":"b1"},{"nameVi":"a"},{"level":1,"nameVi":"b2"}]},
        "hintLevels":"ignored","memo":{"k":1},"appControl":{"x":1},
        "defaultPrefs":{"quiz":false}})");
    Json out = migrate(doc, builtin_value);
    EXPECT_EQ(out, Json::parse(R"({"schemaVersion":2,"configVersion":"legacy-v4",
        "hintLevels":[{"nameVi":"a"},{"level":1,"nameVi":"b1"},{"level":1,"nameVi":"b2"},
                      {"level":3,"nameVi":"c"}],
        "defaultPrefs":{"quiz":false}})"));
}

// Blocks of the old form are not converted once schemaVersion is 2: combineQuizWithTyping sets no
// quizOptionCount, and version 3 does not displace the label "v".
TEST(Migrate, VersionTwoKeepsItsKeysAndDropsUnknownOnes) {
    Json out = migrate(Json::parse(R"({"schemaVersion":2,"version":3,"wireframeV2":{},
        "combineQuizWithTyping":{"optionCount":2},"appControl":{},"configVersion":"v"})"),
                       test::builtin_value());
    EXPECT_EQ(out, Json::parse(R"({"schemaVersion":2,"configVersion":"v"})"));
    // 2.0 is version 2, written back as the integer; a version that is no integer is refused.
    EXPECT_EQ(migrate(Json::parse(R"({"schemaVersion":2.0})"), test::builtin_value()).dump(),
              R"({"schemaVersion":2})");
    for (const char *bad : {R"({"schemaVersion":-4})", R"({"schemaVersion":2.5})",
                            R"({"schemaVersion":"2"})", R"({"schemaVersion":[2]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(migrate(Json::parse(bad), test::builtin_value()), ConfigError);
    }
}

} // namespace
} // namespace qw
