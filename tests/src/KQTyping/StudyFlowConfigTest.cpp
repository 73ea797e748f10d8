/*
 * Checks how a study-flow configuration is read from text and from disk, and what equality between
 * two configurations means. The tests take the built-in default as JSON, change or remove
 * something in it, load the result and compare that with the default or with expected values. The
 * rule they hold to is all or nothing: a document that fails in one place yields the whole
 * default, with no field kept from the input.
 */
#include "KQTyping/StudyFlowConfig.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

using kqtyping::StudyFlowConfig;
using kqtyping::StudyFlowRule;
using nlohmann::json;

namespace {

json defaultDocument() {
    return StudyFlowConfig::defaultConfig();
}

std::string without(std::initializer_list<const char *> path) {
    json doc = defaultDocument();
    json *node = &doc;
    auto it = path.begin();
    // Stops one step before the end, so that node is the parent object and the last name can be
    // erased from it. The path must hold at least one name.
    for (; std::next(it) != path.end(); ++it)
        node = &(*node)[*it];
    node->erase(*it);
    return doc.dump();
}

std::string with(const json::json_pointer &at, json value) {
    json doc = defaultDocument();
    doc[at] = std::move(value);
    return doc.dump();
}

} // namespace

TEST(StudyFlowConfig, ShippedResourceReadsAsTheBuiltInDefault) {
    const char *root = std::getenv("QW_SOURCE_DIR");
    // Stops the test when the variable is unset, before a null pointer would be used to build a
    // string.
    ASSERT_NE(root, nullptr);
    const std::string path = std::string(root) + "/resources/study-flow.json";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Parsed strictly so that a broken file cannot pass by falling back to the default.
    EXPECT_EQ(json::parse(text).get<StudyFlowConfig>(), StudyFlowConfig::defaultConfig());
    EXPECT_EQ(StudyFlowConfig::loadFile(path), StudyFlowConfig::defaultConfig());
}

TEST(StudyFlowConfig, DefaultValues) {
    const StudyFlowConfig c = StudyFlowConfig::defaultConfig();
    EXPECT_EQ(c.version, 1);
    EXPECT_EQ(c.combineQuizWithTyping.optionCount, 4);
    EXPECT_EQ(c.combineQuizWithTyping.placement, "after_typing_item");
    ASSERT_EQ(c.combineQuizWithTyping.rules.size(), 3u);
    EXPECT_EQ(c.combineQuizWithTyping.rules[1],
              (StudyFlowRule{1, {"listen_and_type", "quiz"}, 0.5, "en_to_vi"}));
    EXPECT_EQ(json(c).get<StudyFlowConfig>(), c);
}

TEST(StudyFlowConfig, BadDocumentsYieldTheWholeDefault) {
    // Types are not converted: 4.5 is not rounded, "4" is not parsed and 1 does not stand for
    // true. One number among the eligible skills is enough to reject the document.
    const std::string cases[] = {
        "",
        "not json",
        "[]",
        "null",
        without({"version"}),
        without({"combineQuizWithTyping"}),
        without({"combineQuizWithTyping", "rules"}),
        without({"combineQuizWithTyping", "placement"}),
        with(json::json_pointer("/combineQuizWithTyping/rules/0/quizDirection"), nullptr),
        with(json::json_pointer("/combineQuizWithTyping/optionCount"), 4.5),
        with(json::json_pointer("/combineQuizWithTyping/optionCount"), "4"),
        with(json::json_pointer("/combineQuizWithTyping/enabledByDefault"), 1),
        with(json::json_pointer("/combineQuizWithTyping/eligibleSkills"), json{"vocab", 2}),
        with(json::json_pointer("/version"), nullptr),
    };
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(StudyFlowConfig::load(bytes), StudyFlowConfig::defaultConfig());
    }
}

TEST(StudyFlowConfig, LoadsValidVariationsUnchanged) {
    json doc = defaultDocument();
    doc["version"] = 7;
    doc["extra"] = true;
    auto &q = doc["combineQuizWithTyping"];
    q["rules"][0]["note"] = "ignored";
    q["rules"][0]["quizRatio"] = 1;
    // Reverses the rules, so the edited first rule lands at index 2, where its whole-number ratio
    // 1 has to read as 1.0. The unknown keys do not make the document invalid.
    q["rules"] = json{q["rules"][2], q["rules"][1], q["rules"][0]};
    q["eligibleSkills"] = json::array();
    const StudyFlowConfig c = StudyFlowConfig::load(doc.dump());
    EXPECT_EQ(c.version, 7);
    EXPECT_TRUE(c.combineQuizWithTyping.eligibleSkills.empty());
    ASSERT_EQ(c.combineQuizWithTyping.rules.size(), 3u);
    EXPECT_EQ(c.combineQuizWithTyping.rules[0].maxMastery, 4);
    EXPECT_EQ(c.combineQuizWithTyping.rules[2].quizRatio, 1.0);

    // An empty list is a valid value and must not bring the default rules back.
    q["rules"] = json::array();
    EXPECT_TRUE(StudyFlowConfig::load(doc.dump()).combineQuizWithTyping.rules.empty());
}

TEST(StudyFlowConfig, EqualityUsesOrderAndCanonicalText) {
    StudyFlowConfig a = StudyFlowConfig::defaultConfig(), b = a;
    std::swap(b.combineQuizWithTyping.eligibleSkills[0], b.combineQuizWithTyping.eligibleSkills[1]);
    EXPECT_NE(a, b);
    // Both spellings are the same text in Unicode, é as one code point or as e plus a combining
    // accent, so comparing bytes would fail here.
    a.combineQuizWithTyping.placement = "caf\u00E9";
    b = a;
    b.combineQuizWithTyping.placement = "cafe\u0301";
    EXPECT_EQ(a, b);
}

TEST(StudyFlowConfig, MissingOrUnreadableFileYieldsDefault) {
    EXPECT_EQ(StudyFlowConfig::loadFile("/nonexistent/study-flow.json"),
              StudyFlowConfig::defaultConfig());
    // The root directory exists but cannot be read as a file, which is a different failure from a
    // missing path.
    EXPECT_EQ(StudyFlowConfig::loadFile("/"), StudyFlowConfig::defaultConfig());
}
