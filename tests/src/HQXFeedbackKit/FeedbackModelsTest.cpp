/*
 * Checks how the feedback records are decoded from JSON, how a failure names the member at fault,
 * how records are written back, and the rules for raw enumeration values, diagnostics and empty
 * answers. The feed tests share one fixture file: feedWith wraps it in a response, lets a lambda
 * alter the JSON, then turns it into text and decodes that, so a case can spoil one member and
 * leave the rest valid. The other records are decoded from literals in the tests. The fixture is
 * read anew at each call, so no edit carries over to another case.
 */
#include "HQXFeedbackKit/FeedbackModels.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace hqxfeedbackkit;
namespace fjson = foundation::json;
using nlohmann::json;

namespace {

// Needs QW_SOURCE_DIR to hold the source root. If the file does not open, the EXPECT records its
// path, and parsing the empty text then throws, which ends the test.
json fixtureSurveys() {
    QFile file(qEnvironmentVariable("QW_SOURCE_DIR") + "/tests/src/HQXFeedbackKit/data/feed.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return json::parse(file.readAll().toStdString());
}

// A feed response around the fixture surveys, with `edit` applied to its JSON first.
foundation::Result<SurveyFeedResponse> feedWith(const std::function<void(json &)> &edit) {
    // The completed list is empty but present, because a response without it does not decode.
    json doc{{"surveys", fixtureSurveys()},
             {"completed_survey_ids", json::array()},
             {"credit_balance", 3}};
    edit(doc);
    // Goes through text instead of converting the json value directly, so number spellings such as
    // 5.0 and the range limits pass through the parser as well.
    return fjson::decodeText<SurveyFeedResponse>(doc.dump());
}

} // namespace

TEST(FeedbackRecords, FixtureFeedReadsEveryField) {
    const auto feed = feedWith([](json &) {});
    // ASSERT, not EXPECT: the lines below reach into the decoded feed, which a failed result does
    // not have.
    ASSERT_TRUE(feed) << feed.error().text;
    ASSERT_EQ(feed->surveys.size(), 3u);
    EXPECT_EQ(feed->creditBalance, 3);

    const Survey &settings = feed->surveys[0];
    EXPECT_EQ(settings.placement, SurveyPlacement::settings);
    EXPECT_EQ(settings.rewardCredits, 5);
    EXPECT_FALSE(settings.startsAt);
    EXPECT_FALSE(settings.endsAt);
    // Asked for English, the description gives its Vietnamese text, the only one it has. The
    // writing test below expects the same bare string back.
    EXPECT_EQ(settings.description.resolve(true), "Hai câu hỏi ngắn.");
    ASSERT_EQ(settings.questions.size(), 2u);
    EXPECT_TRUE(settings.questions[0].required);
    EXPECT_EQ(settings.questions[0].min, 1);
    EXPECT_EQ(settings.questions[0].max, 5);
    EXPECT_FALSE(settings.questions[0].options);
    // A missing or null `required` reads as plain false, while min, max, options and placeholder
    // stay unset when they have no value.
    EXPECT_FALSE(settings.questions[1].required); // missing
    ASSERT_TRUE(settings.questions[1].placeholder);
    EXPECT_EQ(settings.questions[1].placeholder->fallback, "Viết ở đây");

    const Survey &all = feed->surveys[1];
    EXPECT_EQ(all.placement, SurveyPlacement::all);
    EXPECT_EQ(all.startsAt, 1700000000);
    EXPECT_EQ(all.endsAt, 1800000000);
    EXPECT_EQ(all.questions[0].type, SurveyQuestionType::singleChoice);
    ASSERT_TRUE(all.questions[0].options);
    EXPECT_EQ(all.questions[0].options->at(1).label.resolve(true), "Evening");
    EXPECT_FALSE(all.questions[1].required); // null
    EXPECT_EQ(all.questions[2].type, SurveyQuestionType::nps);
    // The record does not fill in a scale for an nps question without bounds, so code that uses it
    // has to handle unset min and max.
    EXPECT_FALSE(all.questions[2].min);
    EXPECT_FALSE(all.questions[2].max);
    EXPECT_FALSE(all.questions[2].options);
    EXPECT_FALSE(all.questions[2].placeholder);

    EXPECT_EQ(feed->surveys[2].placement, SurveyPlacement::homeBanner); // extra member ignored
    EXPECT_TRUE(feed->surveys[2].questions.empty());
}

// One bad member fails the whole feed, and the error names it.
TEST(FeedbackRecords, FeedFailuresNameTheirMember) {
    struct Case {
        const char *name;
        std::function<void(json &)> edit;
        const char *path; // empty: decodes
    };
    // Unknown members are ignored, but unknown enumeration values fail. Whole numbers are judged
    // by value, not spelling: 5.0 passes and 5.5 does not. The limit is the signed 64-bit range,
    // so INT64_MAX passes, while 9223372036854775808, one above it, is refused instead of wrapping
    // to a negative balance.
    const Case cases[] = {
        {"unknown question type",
         [](json &d) { d["surveys"][1]["questions"][2]["type"] = "slider"; },
         "surveys[1].questions[2].type"},
        {"unknown placement", [](json &d) { d["surveys"][2]["placement"] = "sidebar"; },
         "surveys[2].placement"},
        {"missing reward", [](json &d) { d["surveys"][0].erase("reward_credits"); },
         "surveys[0].reward_credits"},
        {"null required key", [](json &d) { d["surveys"][0]["app_id"] = nullptr; },
         "surveys[0].app_id"},
        {"required as text", [](json &d) { d["surveys"][0]["questions"][0]["required"] = "true"; },
         "surveys[0].questions[0].required"},
        {"required as number", [](json &d) { d["surveys"][0]["questions"][0]["required"] = 1; },
         "surveys[0].questions[0].required"},
        {"no completed ids", [](json &d) { d.erase("completed_survey_ids"); },
         "completed_survey_ids"},
        {"whole number written with a point", [](json &d) { d["credit_balance"] = 5.0; }, ""},
        {"fraction", [](json &d) { d["credit_balance"] = 5.5; }, "credit_balance"},
        {"largest 64-bit", [](json &d) { d["credit_balance"] = INT64_MAX; }, ""},
        {"smallest 64-bit", [](json &d) { d["credit_balance"] = INT64_MIN; }, ""},
        {"beyond 64 bits", [](json &d) { d["credit_balance"] = 9223372036854775808ull; },
         "credit_balance"},
        {"number as text", [](json &d) { d["credit_balance"] = "5"; }, "credit_balance"},
        {"option label a number",
         [](json &d) { d["surveys"][1]["questions"][0]["options"][0]["label"] = 3; },
         "surveys[1].questions[0].options[0].label"},
        {"label with a number member",
         [](json &d) {
             // The nested braces build the object {"vi":"a","en":1}. The expected path ends at
             // `label`, not `label.en`, because a localized text fails as one value.
             d["surveys"][1]["questions"][0]["options"][0]["label"] = {{"vi", "a"}, {"en", 1}};
         },
         "surveys[1].questions[0].options[0].label"},
        {"empty completed list", [](json &d) { d["completed_survey_ids"] = json::array(); }, ""},
        {"unknown top member", [](json &d) { d["next_page"] = 2; }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto feed = feedWith(c.edit);
        // These cases must decode, so the error checks below, which need a failed result, are
        // skipped.
        if (std::string(c.path).empty()) {
            EXPECT_TRUE(feed) << feed.error().text;
            continue;
        }
        ASSERT_FALSE(feed);
        EXPECT_EQ(feed.error().kind, foundation::ErrorKind::Invalid);
        // The colon closes the path, so an error on a deeper or longer-named member would not
        // match. The wording after it is left free.
        EXPECT_TRUE(feed.error().text.starts_with(std::string(c.path) + ":")) << feed.error().text;
    }
}

TEST(FeedbackRecords, SubmissionResultRewardIsOptionalButWhole) {
    struct Case {
        const char *name;
        const char *body;
        bool decodes;
        bool rewarded;
    };
    // A reward may be missing or null, but once given it needs its signature too. By default
    // nlohmann::json accepts a repeated key and keeps one value, so refusing the two response ids
    // takes a check of its own in the decoding.
    const Case cases[] = {
        {"no reward", R"({"response_id":"r1","credit_balance":4})", true, false},
        {"null reward", R"({"response_id":"r1","reward":null,"credit_balance":4})", true, false},
        {"reward",
         R"({"response_id":"r1","credit_balance":4,
             "reward":{"grant_id":"g","credits":4,"balance":4,"signature":"s"}})",
         true, true},
        {"reward without signature",
         R"({"response_id":"r1","credit_balance":4,"reward":{"grant_id":"g","credits":4,"balance":4}})",
         false, false},
        {"repeated key", R"({"response_id":"r1","response_id":"r2","credit_balance":4})", false,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = fjson::decodeText<SurveySubmissionResult>(c.body);
        ASSERT_EQ(bool(result), c.decodes);
        // `rewarded` has no meaning for a body that fails to decode.
        if (result) {
            EXPECT_EQ(bool(result->reward), c.rewarded);
        }
    }
    const auto missing = fjson::decodeText<SurveySubmissionResult>(
        R"({"response_id":"r1","credit_balance":4,"reward":{"grant_id":"g","credits":4,"balance":4}})");
    // 17 is the length of "reward.signature:", colon included.
    EXPECT_EQ(missing.error().text.substr(0, 17), "reward.signature:");
}

TEST(FeedbackRecords, CreditsAndReceiptRead) {
    // The `extra` member shows that unknown members are ignored inside a grant as well as at the
    // top of a response.
    const auto summary = fjson::decodeText<CreditSummary>(
        R"({"balance":12,"grants":[{"id":"g1","source_type":"survey","source_id":"s1","credits":12,
            "signature":"sig","created_at":1700000001,"extra":1}]})");
    ASSERT_TRUE(summary) << summary.error().text;
    EXPECT_EQ(summary->balance, 12);
    ASSERT_EQ(summary->grants.size(), 1u);
    EXPECT_EQ(summary->grants[0].sourceId, "s1");
    EXPECT_EQ(summary->grants[0].createdAt, 1700000001);

    // A fraction in one grant fails the whole summary, and the path counts grants from zero.
    const auto badGrant = fjson::decodeText<CreditSummary>(
        R"({"balance":12,"grants":[{"id":"g1","source_type":"survey","source_id":"s1","credits":1.5,
            "signature":"sig","created_at":1}]})");
    ASSERT_FALSE(badGrant);
    EXPECT_TRUE(badGrant.error().text.starts_with("grants[0].credits:")) << badGrant.error().text;

    const auto receipt = fjson::decodeText<FeedbackReceipt>(
        R"({"id":"fb-1","status":"received","created_at":1700000000,"attachments_saved":2})");
    ASSERT_TRUE(receipt);
    EXPECT_EQ(*receipt, (FeedbackReceipt{"fb-1", "received", 1700000000, 2}));
    // Lacks created_at and attachments_saved, so the receipt is refused instead of being filled
    // with zeros.
    EXPECT_FALSE(fjson::decodeText<FeedbackReceipt>(R"({"id":"fb-1","status":"received"})"));
}

TEST(FeedbackRecords, WritingUsesTheSameKeysAndLeavesAbsentOnesOut) {
    const auto feed = feedWith([](json &) {});
    ASSERT_TRUE(feed);
    const json written = fjson::write(*feed);
    EXPECT_EQ(written["surveys"][0]["placement"], "settings");
    EXPECT_EQ(written["surveys"][1]["questions"][0]["type"], "single_choice");
    // Looks for the key itself, because the round trip below compares records and could miss a
    // null written for an unset member.
    EXPECT_FALSE(written["surveys"][0].contains("starts_at"));
    EXPECT_FALSE(written["surveys"][1]["questions"][2].contains("options"));
    EXPECT_EQ(written["surveys"][0]["description"], "Hai câu hỏi ngắn.");
    // What is written reads back as the same records.
    EXPECT_EQ(fjson::decodeText<SurveyFeedResponse>(written.dump()).value(), *feed);

    // Filled by position: the nullopt in eighth place is the screen, and the last member holds the
    // extra entries.
    const FeedbackDiagnostics d{
        "app", "1.2", "7", "linux", "debian 12", "PC", "vi_VN", std::nullopt, {{"theme", "dark"}}};
    const json dj = fjson::write(d);
    EXPECT_FALSE(dj.contains("screen"));
    EXPECT_EQ(dj["extra"]["theme"], "dark");
    EXPECT_EQ(fjson::decodeText<FeedbackDiagnostics>(dj.dump()).value(), d);
}

TEST(FeedbackRecords, EnumerationsByRawValue) {
    // Each value goes to its raw text and back, so a new enumerator needs both directions and a
    // place in these lists.
    for (auto p : {SurveyPlacement::homeBanner, SurveyPlacement::settings, SurveyPlacement::modal,
                   SurveyPlacement::all})
        EXPECT_EQ(surveyPlacementFromRaw(rawValue(p)), p);
    for (auto t : {SurveyQuestionType::singleChoice, SurveyQuestionType::multipleChoice,
                   SurveyQuestionType::rating, SurveyQuestionType::nps, SurveyQuestionType::text})
        EXPECT_EQ(surveyQuestionTypeFromRaw(rawValue(t)), t);
    EXPECT_EQ(rawValue(SurveyPlacement::homeBanner), "home_banner");
    // Matching is exact: neither other capitals nor the C++ name is taken for the raw value, as
    // "singleChoice" is not "single_choice".
    EXPECT_FALSE(surveyPlacementFromRaw("Home_Banner"));
    EXPECT_FALSE(surveyQuestionTypeFromRaw("singleChoice"));
}

TEST(FeedbackRecords, DiagnosticsSummaryAndDictionary) {
    FeedbackDiagnostics d{"com.q",    "1.4.0", "42",         "linux", "debian 12",
                          "ThinkPad", "vi_VN", std::nullopt, {}};
    // Added out of order, and with one key that clashes with a fixed entry. The summary lists them
    // by key: a, app_id, b.
    d.extra.emplace("b", "2");
    d.extra.emplace("a", "1");
    d.extra.emplace("app_id", "spoof");

    using Lines = std::vector<std::pair<QString, QString>>;
    // Five fixed lines, then the extras under their plain keys. The unset screen gets no line, and
    // "app_id" may stand beside "App ID" because these are only label and value pairs.
    EXPECT_EQ(d.summaryLines(), (Lines{{"App ID", "com.q"},
                                       {"Version", "1.4.0 (42)"},
                                       {"Platform", "linux debian 12"},
                                       {"Device", "ThinkPad"},
                                       {"Locale", "vi_VN"},
                                       {"a", "1"},
                                       {"app_id", "spoof"},
                                       {"b", "2"}}));
    auto dict = d.dictionary();
    // Seven members set above plus three extras make 10. Each extra takes the prefix "ctx_", which
    // lets both app ids stay in the map.
    EXPECT_EQ(dict.size(), 10u);
    EXPECT_EQ(dict.at("app_id"), "com.q"); // an extra entry never replaces a fixed one
    EXPECT_EQ(dict.at("ctx_app_id"), "spoof");
    EXPECT_EQ(dict.at("ctx_a"), "1");
    EXPECT_EQ(dict.at("ctx_b"), "2");
    EXPECT_FALSE(dict.count("screen"));

    // An empty screen is treated like an unset one: no entry, and still 5 + 3 = 8 lines.
    d.screen = "";
    EXPECT_FALSE(d.dictionary().count("screen"));
    EXPECT_EQ(d.summaryLines().size(), 8u);
    d.screen = "home";
    EXPECT_EQ(d.dictionary().at("screen"), "home");
    // The screen line comes after the five fixed ones, at index 5, and pushes the extras down by
    // one.
    EXPECT_EQ(d.summaryLines()[5], (std::pair<QString, QString>{"Screen", "home"}));
}

TEST(FeedbackRecords, AnswerEmptiness) {
    // Whitespace alone is empty for a choice or a text. A list is judged by its number of entries,
    // so {""} is an answer while {} is not. Numbers such as 0 and -3 are answers too, so a zero
    // rating is not taken for a skipped question.
    const std::pair<const char *, std::pair<SurveyAnswerValue, bool>> cases[] = {
        {"choice of spaces", {SurveyAnswerValue::choice("  \n"), true}},
        {"choice", {SurveyAnswerValue::choice("a"), false}},
        {"no choices", {SurveyAnswerValue::choices({}), true}},
        {"one empty choice", {SurveyAnswerValue::choices({""}), false}},
        {"zero", {SurveyAnswerValue::number(0), false}},
        {"negative", {SurveyAnswerValue::number(-3), false}},
        {"text of spaces and a tab", {SurveyAnswerValue::text(" \t "), true}},
        {"letter between spaces", {SurveyAnswerValue::text(" a "), false}},
    };
    for (const auto &[name, c] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(c.first.isEmpty(), c.second);
    }
    // The kind of answer is part of equality, even when both hold the same string.
    EXPECT_NE(SurveyAnswerValue::choice("a"), SurveyAnswerValue::text("a"));
    EXPECT_EQ(SurveyAnswerValue::choices({"a", "b"}), SurveyAnswerValue::choices({"a", "b"}));
}
