/*
 * Runs ProgressSync against the fixture's account server with a small document type, and checks
 * the order of requests as well as the result. A run pulls the server's copy, merges the local one
 * with it and pushes the outcome under the version it pulled. The fixture's merge function notes
 * its arguments and calls() lists the requests, so a test can see which copies were merged and
 * which version each push named. The remaining tests cover a conflicting push, runs that end in an
 * error, and cancelling.
 */
#include "KQProgress/ProgressSync.h"

#include "AccountFixture.h"

#include <set>

#include <simdjson.h>

namespace kqprogress::testing {
namespace {

using nlohmann::json;

// A document of item names; merging unites them.
struct Doc {
    // A set drops duplicates and keeps one order, so a union compares equal whichever side an item
    // came from.
    std::set<std::string> items;
    bool operator==(const Doc &) const = default;
};

// The first function encodes and the second decodes. A missing "items" or one of the wrong type
// makes the JSON library throw, and the catch turns that into an Invalid error, so the run ends
// with a failed result and no exception leaves the decoder.
DocumentCoding<Doc> coding() {
    return {[](const Doc &d) -> foundation::Result<QByteArray> {
                return QByteArray::fromStdString(json{{"items", d.items}}.dump());
            },
            [](const std::string &text,
               const simdjson::dom::document *parsed) -> foundation::Result<Doc> {
                try {
                    Doc doc{json::parse(text).at("items").get<std::set<std::string>>()};
                    // The pull's own reading of the text, where it gives one, reads the same.
                    if (parsed) {
                        // parsed may be null, so this check is an extra on top of the text. A
                        // mismatch marks the test as failed but decoding still goes on.
                        Doc fromParsed;
                        for (const auto item : parsed->root()["items"].get_array())
                            fromParsed.items.emplace(std::string_view(item));
                        EXPECT_EQ(fromParsed, doc);
                    }
                    return doc;
                } catch (const json::exception &e) {
                    return foundation::fail(foundation::ErrorKind::Invalid, e.what());
                }
            }};
}

class ProgressSyncTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        token = account.addUser("an@example.com", "pw");
    }

    foundation::Result<Doc> sync(const Doc &local) {
        return run(ProgressSync::run(api(), token, local, merge, coding()));
    }

    // Each entry is the method, a space and the If-Match header. A GET without that header gives
    // "GET " with its trailing space, and the quotes in PUT "5" are part of the header's value.
    QStringList calls() const {
        QStringList out;
        for (const auto &r : server.requests())
            out << QString::fromLatin1(r.method + ' ' + r.header("if-match"));
        return out;
    }

    // One pair per merge call, in call order, with the arguments as they were passed.
    std::vector<std::pair<Doc, Doc>> merged;
    std::function<Doc(const Doc &, const Doc &)> merge = [this](const Doc &a, const Doc &b) {
        merged.emplace_back(a, b);
        Doc out = a;
        out.items.insert(b.items.begin(), b.items.end());
        return out;
    };
    QString token;
};

TEST_F(ProgressSyncTest, WithoutAServerCopyTheLocalOneIsPushedUnmerged) {
    const auto r = sync(Doc{{"a"}});
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(*r, Doc{{"a"}});
    EXPECT_TRUE(merged.empty());
    // With no copy on the server the push names version 0.
    EXPECT_EQ(calls(), (QStringList{"GET ", "PUT \"0\""}));
    EXPECT_EQ(account.progress(), (json{{"items", {"a"}}}));
}

TEST_F(ProgressSyncTest, MergesLocalFirstAndPushesTheMerge) {
    account.setProgress(json{{"items", {"s"}}}, 5);
    const auto r = sync(Doc{{"a"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Doc{{"a", "s"}}));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].first, Doc{{"a"}});
    EXPECT_EQ(merged[0].second, Doc{{"s"}});
    EXPECT_EQ(calls(), (QStringList{"GET ", "PUT \"5\""}));
    EXPECT_EQ(account.progress(), (json{{"items", {"a", "s"}}}));
    // The accepted push raises the version from 5 to 6.
    EXPECT_EQ(account.version(), 6);
}

TEST_F(ProgressSyncTest, AfterA412ItPullsMergesTheLocalCopyAgainAndPushes) {
    account.setProgress(json{{"items", {"s"}}}, 7);
    bool once = true;
    // Just before the first PUT is answered, another push moves the server from version 7 to 8, so
    // the PUT naming 7 is refused. The flag limits this to one conflict, since a second in a row
    // would end the run with an error.
    account.beforeAnswer("v1/progress", [&](const testsupport::Request &r) {
        if (r.method == "PUT" && once) {
            once = false;
            account.pushFromElsewhere(json{{"items", {"s", "t"}}});
        }
    });
    const auto r = sync(Doc{{"a"}});
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(calls(), (QStringList{"GET ", "PUT \"7\"", "GET ", "PUT \"8\""}));
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[1].first, Doc{{"a"}}); // the local copy, not the first merge
    EXPECT_EQ(merged[1].second, (Doc{{"s", "t"}}));
    EXPECT_EQ(*r, (Doc{{"a", "s", "t"}}));
    EXPECT_EQ(account.progress(), (json{{"items", {"a", "s", "t"}}}));
}

TEST_F(ProgressSyncTest, FailuresEndTheRun) {
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QStringList calls;
        // An error of another kind, such as a failed decode, makes APIError::of return no value.
        std::optional<APIError> error; // none: not an account error
    };
    const auto conflict = [] {
        return testsupport::Reply{412, R"({"error":"version_conflict"})", "application/json", {}};
    };
    // The order matters. The third case leaves version 3 with an "items" that can't be decoded,
    // which the checks after the loop rely on, and the last case revokes the token that the others
    // need.
    const std::vector<Case> cases{
        {"two conflicts in a row",
         [&] {
             // Canned answers are used up one per request: pull, refused push, pull, refused push.
             // The run then gives up without a third pull.
             account.answerNext("v1/progress", {200, R"({"version":1})", "application/json", {}});
             account.answerNext("v1/progress", conflict());
             account.answerNext("v1/progress", {200, R"({"version":2})", "application/json", {}});
             account.answerNext("v1/progress", conflict());
         },
         {"GET ", "PUT \"1\"", "GET ", "PUT \"2\""},
         APIError{412, "version_conflict"}},
        {"pull without reply", [&] { nam.failing = 1; }, {}, APIError::network()},
        {"server copy that does not decode",
         [&] {
             account.setProgress(json{{"items", 5}}, 3);
         },
         {"GET "},
         std::nullopt},
        {"expired session",
         [&] { account.revokeTokens(); },
         {"GET "},
         APIError{401, "unauthorized"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up over the cases, so the list is emptied to let calls() show this run
        // alone.
        server.clearRequests();
        c.arrange();
        const auto r = sync(Doc{{"a"}});
        ASSERT_FALSE(r);
        EXPECT_EQ(APIError::of(r.error()), c.error);
        EXPECT_EQ(calls(), c.calls);
    }
    // Nothing was pushed over the copy that did not decode.
    EXPECT_EQ(account.progress(), (json{{"items", 5}}));
    EXPECT_EQ(account.version(), 3);
}

TEST_F(ProgressSyncTest, CancellingTheRunAbortsItAndPushesNothing) {
    account.setProgress(json{{"items", {"s"}}}, 2);
    auto future = ProgressSync::run(api(), token, Doc{{"a"}}, merge, coding());
    // The hook needs the future, so it is set after run() has returned it. It cancels while the
    // GET is being answered, when the run would go on to merge and push.
    account.beforeAnswer("v1/progress", [&](const testsupport::Request &) { future.cancel(); });
    // A cancelled future holds no Doc to fetch, so it is awaited as QFuture<void>.
    testsupport::await(QFuture<void>(future)); // it ends without a result
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(calls(), (QStringList{"GET "}));
    // Still version 2, so no push got through after the cancel.
    EXPECT_EQ(account.version(), 2);
}

} // namespace
} // namespace kqprogress::testing
