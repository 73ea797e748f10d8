// Seeded, bounded fuzzing: truncated and mutated copies of the built-in document must give a
// value or an error from validation and resolution, never a crash or a stray exception.
#include <gtest/gtest.h>

#include <random>

#include "config_fixture.h"
#include "qw/config_validation.h"
#include "qw/core_error.h"

namespace qw {
namespace {

const Json kOddValues[] = {nullptr,
                           true,
                           0,
                           -1,
                           255,
                           256,
                           1.5,
                           1e300,
                           "",
                           "*",
                           "type_en",
                           Json::array(),
                           Json::object(),
                           Json::array({1, 9}),
                           4294967296ull};

// Replaces one randomly chosen node of `v` (reached by walking down at random) with an odd
// value, or removes it from its object.
void mutate(Json &v, std::mt19937_64 &rng) {
    Json *node = &v;
    Json *parent = nullptr;
    std::string key;
    for (int depth = 0; depth < 8 && (node->is_object() || node->is_array()) && !node->empty();
         ++depth) {
        if (depth > 0 && rng() % 3 == 0)
            break;
        std::size_t i = rng() % node->size();
        parent = node;
        if (node->is_object()) {
            auto it = node->begin();
            std::advance(it, static_cast<long>(i));
            key = it.key();
            node = &*it;
        } else {
            key.clear();
            node = &(*node)[i];
        }
    }
    if (parent && parent->is_object() && rng() % 4 == 0) {
        parent->erase(key);
        return;
    }
    *node = kOddValues[rng() % std::size(kOddValues)];
}

// Runs every entry point on one text; only ConfigError and CoreError may come out.
void exercise(const std::string &text) {
    try {
        auto config = ConfigResolver::bundled().accept_remote(text);
        EXPECT_TRUE(validate(config).empty());
    } catch (const ConfigError &) {
    }
    Resolution r = resolve_config(text, "");
    ASSERT_NE(r.snapshot, nullptr);
    EXPECT_EQ(r.snapshot->source() == ConfigSource::Remote, r.warnings.empty());
    try {
        validate_remote_config(text);
    } catch (const CoreError &e) {
        EXPECT_EQ(e.kind(), CoreError::Kind::Config);
    }
    try {
        ConfigResolver::from_bundle_json(text);
    } catch (const ConfigError &) {
    }
    try {
        Resolution o = resolve_config(std::nullopt, text);
        EXPECT_NE(o.snapshot, nullptr);
    } catch (const CoreError &e) {
        EXPECT_EQ(e.kind(), CoreError::Kind::Json);
    }
}

TEST(ConfigFuzz, TruncatedBuiltInText) {
    const std::string text(builtin_config_text());
    std::mt19937_64 rng(20261127);
    for (int i = 0; i < 300; ++i)
        exercise(text.substr(0, rng() % text.size()));
}

TEST(ConfigFuzz, MutatedBuiltInDocument) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 600; ++i) {
        Json v = test::builtin_value();
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e)
            mutate(v, rng);
        if (rng() % 2)
            v["schemaVersion"] = 2; // reach reading and validation more often than migration
        exercise(v.dump());
        try {
            validate(read_study_config(v));
        } catch (const CoreError &) {
        }
    }
}

TEST(ConfigFuzz, MutatedVersionOneDocuments) {
    std::mt19937_64 rng(11);
    const Json v1 = Json::parse(R"({"version":3,"wireframeV2":{"hintLevels":[{"level":1}]},
        "combineQuizWithTyping":{"enabledByDefault":true,"optionCount":3,"minPoolSize":2,
        "masteryQuizCap":1,"rules":[{"maxMastery":1,"steps":["quiz"],"quizRatio":0.4}]}})");
    for (int i = 0; i < 500; ++i) {
        Json v = v1;
        for (int e = 0; e < 3; ++e)
            mutate(v, rng);
        exercise(v.dump());
    }
}

TEST(ConfigFuzz, ByteFlips) {
    const std::string text(builtin_config_text());
    std::mt19937_64 rng(3);
    for (int i = 0; i < 300; ++i) {
        std::string t = text;
        for (int k = 0; k < 3; ++k)
            t[rng() % t.size()] = static_cast<char>(rng() % 256);
        exercise(t);
    }
}

} // namespace
} // namespace qw
