/*
 * Runs the account client against a test service and checks both the requests it sends and the
 * results it makes of the replies. The service answers from its own users and progress unless a
 * test sets a prepared reply for the next request to a path. The fixture's network manager records
 * what is sent and can make a set number of requests fail before they reach the service.
 * Throughout, a refusal or a lost connection must give an APIError, while a good status with a
 * body that does not read gives an Invalid error that is no APIError. The last test needs no
 * network and measures a size against a cap.
 */
#include "AccountFixture.h"
#include "support/EndlessReply.h"

#include "KQTyping/Memory.h"
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/AppTypes/ProgressWire.h"
#include "support/LargeSaveData.h"

#include <QRegularExpression>

#include <numeric>

#include <simdjson.h>

namespace kqprogress::testing {
namespace {

using nlohmann::json;

TEST_F(AccountFixture, SignInRegisterAndResetGiveTheSession) {
    const QString token = account.addUser("an@example.com", "pw-1");
    const auto login = run(api().login("an@example.com", "pw-1"));
    ASSERT_TRUE(login) << login.error().describe();
    EXPECT_EQ(login->user.email, "an@example.com");
    EXPECT_FALSE(login->token.isEmpty());
    // Signing in opens a session of its own, so its token differs from the one made with the user.
    EXPECT_NE(login->token, token);

    // The spaces around the password are deliberate: trimming them would register a different
    // password from the one typed.
    const auto created = run(api().registerAccount("new@example.com", " pw 2 "));
    ASSERT_TRUE(created) << created.error().describe();
    EXPECT_EQ(created->user.email, "new@example.com");
    // Passed through unchanged, with the terms' version and this platform.
    EXPECT_EQ(bodyOf(last()), (json{{"email", "new@example.com"},
                                    {"password", " pw 2 "},
                                    {"consent", "2026-11-29"},
                                    {"platform", "linux"}}));

    EXPECT_TRUE(run(api().sendCode("an@example.com")));
    EXPECT_EQ(bodyOf(last()), (json{{"email", "an@example.com"}, {"lang", "vi"}}));
    const auto reset = run(api().reset("an@example.com", "123456", "pw-3"));
    ASSERT_TRUE(reset);
    // Signing in with the new password shows that the reset took effect at the service and did not
    // merely report success.
    EXPECT_TRUE(run(api().login("an@example.com", "pw-3")));
}

TEST_F(AccountFixture, FailedRepliesCarryTheServiceCodeElseTheStatus) {
    account.addUser("an@example.com", "pw");
    // The second user's token is for the delete cases, which are all refused or answered by a
    // prepared reply.
    const QString token = account.addUser("b@example.com", "pw");
    struct Case {
        const char *name;
        std::function<APIError()> run;
        APIError expected;
    };
    // The error's code is the text under "error" when the body gives one, and otherwise http_ with
    // the status. Each call also has its own success status, so a 200 where another is due is a
    // failure even if its body reads.
    const std::vector<Case> cases{
        {"login refused",
         [&] { return errorOf(run(api().login("an@example.com", "bad"))); },
         {401, "invalid_credentials"}},
        {"HTML body",
         [&] {
             account.answerNext("v1/auth/login", {500, "<html>oops</html>", "text/html", {}});
             return errorOf(run(api().login("an@example.com", "pw")));
         },
         {500, "http_500"}},
        {"error code not text",
         [&] {
             // The code here is the number 5 and not text, so the status stands in its place:
             // http_404.
             account.answerNext("v1/auth/login", jsonReply(404, R"({"error": 5})"));
             return errorOf(run(api().login("an@example.com", "pw")));
         },
         {404, "http_404"}},
        {"register answered 200 with a session",
         [&] {
             // The body is a complete session, so the status alone makes this a failure.
             account.answerNext("v1/auth/register",
                                jsonReply(200, R"({"token":"t","user":{"id":"1","email":"e"}})"));
             return errorOf(run(api().registerAccount("c@example.com", "pw")));
         },
         {200, "http_200"}},
        {"reset code sent answered 200",
         [&] {
             account.answerNext("v1/auth/reset/send", jsonReply(200, "{}"));
             return errorOf(run(api().sendCode("an@example.com")));
         },
         {200, "http_200"}},
        {"delete answered 200",
         [&] {
             account.answerNext("v1/account", jsonReply(200, "{}"));
             return errorOf(run(api().deleteAccount(token, "pw")));
         },
         {200, "http_200"}},
        {"delete with a wrong password",
         [&] { return errorOf(run(api().deleteAccount(token, "nope"))); },
         {403, "invalid_password"}},
        {"expired session",
         [&] { return errorOf(run(api().pull("unknown"))); },
         {401, "unauthorized"}},
        {"error code given twice",
         [&] {
             // A body with the same key twice does not count as readable, so neither of the two
             // codes is picked and the status is used.
             account.answerNext("v1/auth/login",
                                jsonReply(401, R"({"error":"a","error":"invalid_credentials"})"));
             return errorOf(run(api().login("an@example.com", "pw")));
         },
         {401, "http_401"}},
    };
    for (const auto &c : cases) {
        // The calls are held as functions so that each runs here, one after another, under its own
        // trace; a prepared reply is then used up by its own case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST_F(AccountFixture, SessionThatDoesNotReadFailsWithTheReadersError) {
    account.addUser("an@example.com", "pw");
    // The user has no email, which a session requires.
    account.answerNext("v1/auth/login", jsonReply(200, R"({"token":"t","user":{"id":"1"}})"));
    const auto r = run(api().login("an@example.com", "pw"));
    ASSERT_FALSE(r);
    // The service answered 200, so there is no status or service code to report; the error comes
    // from reading the body.
    EXPECT_FALSE(APIError::of(r.error()));
    EXPECT_EQ(r.error().kind, foundation::ErrorKind::Invalid);
}

TEST_F(AccountFixture, TokensThatCouldSplitAHeaderAreNeitherTakenNorSent) {
    account.addUser("an@example.com", "pw");
    // The raw strings carry their JSON escapes unread, so the body is valid JSON and the line
    // breaks or the null arise when it is decoded. The ô is not raw and goes out as a character
    // beyond ASCII. An empty token is refused as well.
    for (const char *token :
         {R"(t\r\nx-injected: 1)", R"(t\nx-injected: 1)", "t u", R"(t\u0000)", "t\u00f4", ""}) {
        SCOPED_TRACE(token);
        account.answerNext("v1/auth/login",
                           jsonReply(200, QByteArray(R"({"token":")") + token +
                                              R"(","user":{"id":"1","email":"an@example.com"}})"));
        const auto r = run(api().login("an@example.com", "pw"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, foundation::ErrorKind::Invalid);
    }

    // A token held from elsewhere is not written into the request.
    const auto pulled = run(api().pull("t\r\nx-injected: 1"));
    // The request is still sent, but without the authorization header, so the service itself
    // answers 401 as it would for an expired session.
    EXPECT_EQ(errorOf(pulled), (APIError{401, "unauthorized"}));
    EXPECT_FALSE(last().hasHeader("authorization"));
    EXPECT_FALSE(last().hasHeader("x-injected"));
}

TEST_F(AccountFixture, HeadersAreExactlyTheTabledOnes) {
    const QString token = account.addUser("an@example.com", "pw");
    // An idempotency key is a lower-case UUID inside double quotes, and the quotes are part of the
    // header's value.
    const QRegularExpression key(
        R"(^"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"$)");

    ASSERT_TRUE(run(api().registerAccount("x@example.com", "pw")));
    EXPECT_TRUE(key.match(QString::fromLatin1(last().header("idempotency-key"))).hasMatch());
    // A UUID has 36 characters and the quotes add 2, which gives 38. The length is checked apart
    // because $ in the pattern would also match before a line break at the end.
    EXPECT_EQ(last().header("idempotency-key").size(), 38);
    EXPECT_EQ(last().header("content-type"), "application/json");
    EXPECT_FALSE(last().hasHeader("authorization"));

    ASSERT_TRUE(run(api().login("an@example.com", "pw")));
    // Login is not sent again after a failure, so it carries no key.
    EXPECT_FALSE(last().hasHeader("idempotency-key"));

    ASSERT_TRUE(run(api().pull(token)));
    EXPECT_EQ(last().method, "GET");
    EXPECT_EQ(last().path, "/account/v1/progress");
    EXPECT_EQ(last().header("authorization"), "Bearer " + token.toUtf8());
    // A GET has no body and so names no content type, and a pull sets no condition on the version.
    EXPECT_FALSE(last().hasHeader("content-type"));
    EXPECT_FALSE(last().hasHeader("if-match"));

    // The service must hold version 41 first, or the push below would be refused as stale.
    account.setProgress(std::nullopt, 41);
    ASSERT_TRUE(run(api().push(token, 41, R"({"history":[]})")));
    EXPECT_EQ(last().method, "PUT");
    // The version goes out as an entity tag, so the number stands in quotes.
    EXPECT_EQ(last().header("if-match"), "\"41\"");
    EXPECT_EQ(last().body, R"({"history":[]})");

    // The true asks to end the user's sessions everywhere, which is a separate path at the
    // service.
    run(api().logout(token, true));
    EXPECT_EQ(last().path, "/account/v1/auth/logout-all");
    EXPECT_FALSE(last().hasHeader("content-type"));

    // The first user's sessions have just been ended, so the delete needs another user with a
    // valid token.
    const QString other = account.addUser("d@example.com", "pw");
    ASSERT_TRUE(run(api().deleteAccount(other, "pw")));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_EQ(bodyOf(last()), (json{{"password", "pw"}}));
    EXPECT_TRUE(account.deleted("d@example.com"));
}

TEST_F(AccountFixture, IdempotentRetryResendsTheIdenticalRequestOnce) {
    const QString token = account.addUser("an@example.com", "pw");
    // The first request gets no reply and the second goes through, so one retry is enough to
    // succeed.
    nam.failing = 1;
    const auto r = run(api().deleteAccount(token, "pw"));
    ASSERT_TRUE(r) << r.error().describe();
    ASSERT_EQ(nam.sent.size(), 2u);
    const auto &first = nam.sent[0].request;
    const auto &retry = nam.sent[1].request;
    // The key must be the same in both: a service that had already acted on the first request can
    // then see the second as a repeat instead of a new one.
    EXPECT_EQ(retry.rawHeader("idempotency-key"), first.rawHeader("idempotency-key"));
    EXPECT_EQ(retry.rawHeader("authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(retry.rawHeader("authorization"), first.rawHeader("authorization"));
    // The body is compared byte for byte, so the retry must reuse the text and not build it again
    // in another form.
    EXPECT_EQ(nam.sent[1].body, nam.sent[0].body);
    EXPECT_EQ(nlohmann::json::parse(nam.sent[1].body.toStdString()), (json{{"password", "pw"}}));
    // Only the retry reached the service, and it deleted the account.
    ASSERT_EQ(server.requests().size(), 1u);
    // The service's single request is the retry, yet it shows the key made for the first attempt.
    EXPECT_EQ(server.requests()[0].header("idempotency-key"), first.rawHeader("idempotency-key"));
    EXPECT_TRUE(account.deleted("an@example.com"));
}

TEST_F(AccountFixture, NoThirdAttemptAndNoRetryOfOtherFailures) {
    const QString token = account.addUser("an@example.com", "pw");
    // The failing count of 5 is more than any of these calls sends, so the number sent shows where
    // the client gives up: 2 for calls with an idempotency key, 1 for the others. An HTTP refusal
    // is an answer, so it is not tried again even for a call that has a key.
    struct Case {
        const char *name;
        int failing;
        std::function<APIError()> run;
        std::size_t sent;
        APIError expected;
    };
    const std::vector<Case> cases{
        {"both attempts without reply", 5,
         [&] { return errorOf(run(api().deleteAccount(token, "pw"))); }, 2, APIError::network()},
        {"register without reply twice", 5,
         [&] { return errorOf(run(api().registerAccount("z@example.com", "pw"))); }, 2,
         APIError::network()},
        {"an HTTP failure is not retried",
         0,
         [&] { return errorOf(run(api().deleteAccount(token, "wrong"))); },
         1,
         {403, "invalid_password"}},
        {"login is never retried", 5,
         [&] { return errorOf(run(api().login("an@example.com", "pw"))); }, 1, APIError::network()},
        {"pull is never retried", 5, [&] { return errorOf(run(api().pull(token))); }, 1,
         APIError::network()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both are set anew for each case; failures left over from the case before, or its
        // requests, would spoil the count.
        nam.sent.clear();
        nam.failing = c.failing;
        EXPECT_EQ(c.run(), c.expected);
        EXPECT_EQ(nam.sent.size(), c.sent);
    }
}

TEST_F(AccountFixture, LogoutWithoutAConnectionReturnsNormally) {
    nam.failing = 5;
    // Logout hands back no error to look at; the check is that it ends after a single attempt.
    run(api().logout("t", false));
    EXPECT_EQ(nam.sent.size(), 1u);
}

TEST_F(AccountFixture, PullReadsVersionAndDocument) {
    using namespace std::string_literals;
    const QString token = account.addUser("an@example.com", "pw");
    // The progress value is handed on as compact text, whatever the server's spacing.
    struct Case {
        const char *name;
        QByteArray body;
        qint64 version;
        // Absent both when the progress is null and when the reply does not mention it.
        std::optional<std::string> progress;
    };
    // The outer object is read leniently. A version that is missing or not whole, such as 2.5,
    // counts as 0, while 9.0 is whole and gives 9. An array in place of the object gives version 0
    // and no document. The document keeps the order of its members and the blanks within its
    // texts.
    const std::vector<Case> cases{
        {"null progress", R"({"version": 3, "progress": null})", 3, std::nullopt},
        {"no version", R"({"progress": {"a": [1, 2]}})", 0, R"({"a":[1,2]})"},
        {"an array", "[]", 0, std::nullopt},
        {"version not whole", R"({"version": 2.5, "progress": {}})", 0, "{}"},
        {"version whole in a real", R"({"version": 9.0})", 9, std::nullopt},
        {"document first, its texts holding brackets and quotes",
         R"({"progress": {"n": "a}\"{", "l": [1, {"b": "]"}]}, "version": 4})", 4,
         R"({"n":"a}\"{","l":[1,{"b":"]"}]})"},
        {"white space everywhere", " \n{ \"version\" : 6 , \"progress\" : { \"a\" : 1 } } \n", 6,
         R"({"a":1})"},
        {"spaced tokens", R"({"version":1,"progress": { "a" : 1 , "b" : [ 1 , 2 ] } })", 1,
         R"({"a":1,"b":[1,2]})"},
        {"blanks inside texts kept", "{\"version\":1,\"progress\":{\"n\" :\t\" L\\tan ,\\n \"}}", 1,
         R"({"n":" L\tan ,\n "})"},
        {"already compact", R"({"version":1,"progress":{"a":[1,{"b":null}]}})", 1,
         R"({"a":[1,{"b":null}]})"},
        {"the key written with an escape", R"({"version": 5, "progr\u0065ss": {"a": 1}})", 5,
         R"({"a":1})"},
        {"a nested key of the same name",
         R"({"meta": {"progress": {"x": 1}}, "version": 2, "progress": {"a": 1}})", 2,
         R"({"a":1})"},
        // Read by the strict reader where the quick check is not sure.
        {"an integer past 64 bits", R"({"version": 1, "progress": {"n": 18446744073709551616}})", 1,
         json{{"n", 18446744073709551616.0}}.dump()},
        {"a surrogate pair", R"({"version": 1, "progress": {"s": "\ud83d\ude00"}})", 1,
         R"({"s":"\ud83d\ude00"})"},
        {"the same key in sibling records",
         R"({"version": 1, "progress": {"m": {"b": {"x": 1, "n": 2}, "a": {"x": 1, "n": 2}}}})", 1,
         R"({"m":{"b":{"x":1,"n":2},"a":{"x":1,"n":2}}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        account.answerNext("v1/progress", jsonReply(200, c.body));
        const auto r = run(api().pull(token));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->version, c.version);
        // Stops here when just one of the two is present, since the comparison below dereferences
        // both.
        ASSERT_EQ(r->body.has_value(), c.progress.has_value());
        if (c.progress) {
            EXPECT_EQ(*r->body, *c.progress);
        }
    }
    // Long texts whose quotes, escapes and brackets fall at every place within a block of bytes
    // the scan takes at once.
    const std::string brackets = std::string(100, ']') + std::string(100, '{');
    // Each round makes the filler one byte longer, so the quotes, backslashes and brackets after
    // it move along by a byte each time.
    for (int shift = 0; shift < 70; ++shift) {
        SCOPED_TRACE(shift);
        const std::string filler(static_cast<std::size_t>(shift), 'x');
        // The brackets inside these texts do not balance, so a scan that counted them would end
        // the document at the wrong place. Texts that end in backslashes check that the closing
        // quote is told from an escaped one.
        const json progress{
            {"t" + filler, filler + "a\\\"}{[" + filler + "\\"},
            {"l", {filler, {{"b", "]\"" + filler}}, json::array({1, json::object()})}},
            {"k", filler + "\\\\"},
            {"long", filler + brackets},
            {"deep", {{{"a", {{{"b", {1, {{"c", brackets}}}}}}}}}}};
        // This json type writes its keys in sorted order, so the text has meta first, with
        // brackets and a quote inside its note, then progress, and version last.
        const json whole{
            {"meta", {{"note", filler + "}\"]"}}}, {"progress", progress}, {"version", 11}};
        account.answerNext("v1/progress", jsonReply(200, QByteArray::fromStdString(whole.dump())));
        const auto r = run(api().pull(token));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->version, 11);
        ASSERT_TRUE(r->body.has_value());
        // Compared as values rather than text, so this checks that the cut fell in the right
        // place, whatever form the escapes take.
        EXPECT_EQ(json::parse(*r->body), progress);
        // The pull's own reading of the text is handed on with it, and reads the same.
        ASSERT_TRUE(r->parsed);
        EXPECT_EQ(json::parse(simdjson::to_string(r->parsed->root())), progress);
    }
    // A map of many keys out of order, one of them twice, deep inside the document.
    QByteArray manyKeys = R"({"version": 3, "progress": {"memory": {)";
    // Writes item-40 down to item-1, each followed by a comma. The line after adds item-17 again,
    // so the two equal keys are 23 places apart and not neighbours.
    for (int i = 40; i > 0; --i)
        manyKeys += "\"item-" + QByteArray::number(i) + "\": {\"n\": 1}, ";
    manyKeys += R"("item-17": {"n": 2}}}})";
    const QByteArray repeatedInside = R"({"version":3,"progress":{"a":1,"b":{"c":1,"c":2}}})";
    // The texts with null bytes use the s suffix, because a plain literal would end at the first
    // null and the test would send a shorter body.
    for (const QByteArray &body :
         {QByteArray("not json"), QByteArray(R"({"progress": {"a": 1}, "version": })"),
          QByteArray(R"({"progress": {"a": 1}, "progress": null})"),
          QByteArray(R"({"version": 1, "progress": {"a": 1}} x)"),
          // The document itself does not read, though its brackets match.
          QByteArray(R"({"version":3,"progress":{"a":tru}})"),
          QByteArray(R"({"version":3,"progress":{"a":[1,]}})"),
          QByteArray(R"({"version":3,"progress":{"a":01}})"),
          QByteArray(R"({"version":3,"progress":{"a":"\x"}})"),
          QByteArray(R"({"version":3,"progress":{"a":"\udc00"}})"),
          QByteArray(R"({"version":3,"progress":{"a":1e400}})"),
          repeatedInside, manyKeys,
          QByteArray::fromStdString("{\"version\":3,\"progress\":{\"a\":1\0}}"s),
          QByteArray::fromStdString("{\"version\":3,\"progress\":{\"a\":1}}\0{}"s),
          QByteArray::fromStdString("{\"version\":3,\"progress\":{\"a\":\"x\0\"}}"s),
          // With escapes in the text, a repeated key is refused here whatever the reader does.
          QByteArray(R"({"version":3,"progress":{"a":"\u0041","b":{"c":1,"c":2}}})")}) {
        // PrintToString shows null bytes and control characters as escapes, so the trace tells the
        // bodies apart.
        SCOPED_TRACE(::testing::PrintToString(body.toStdString()));
        account.answerNext("v1/progress", jsonReply(200, body));
        const auto bad = run(api().pull(token));
        ASSERT_FALSE(bad);
        EXPECT_FALSE(APIError::of(bad.error()));
        EXPECT_EQ(bad.error().kind, foundation::ErrorKind::Invalid);
        // A pull that leaves repeated keys inside the document to its reader refuses the rest
        // just the same; the document with one is handed on with its reading, for the reader to
        // refuse.
        const auto byReader =
            AccountAPI::pulledFrom(body, AccountAPI::PullCheck::repeatedKeysByReader);
        if (body == repeatedInside || body == manyKeys) {
            ASSERT_TRUE(byReader);
            ASSERT_TRUE(byReader->body && byReader->parsed);
            // The text handed on and the reading handed on with it must be the same document,
            // repeated key included, since a reader may use either.
            EXPECT_EQ(simdjson::to_string(byReader->parsed->root()), *byReader->body);
        } else {
            EXPECT_FALSE(byReader);
        }
    }
}

TEST_F(AccountFixture, PushGivesTheNewVersion) {
    const QString token = account.addUser("an@example.com", "pw");
    struct Case {
        const char *name;
        testsupport::Reply reply;
        // Exactly one of version and error is set where the service's answer is clear. With both
        // absent, the push must fail with an error that is no APIError.
        std::optional<qint64> version;
        std::optional<APIError> error;
    };
    // An empty object names no version, so the client takes the pushed one plus one: 41 gives 42.
    // A version in the reply goes before that, as 57 does. A reply with no body at all does not
    // read, and so fails even with status 200.
    const std::vector<Case> cases{
        {"empty object", jsonReply(200, "{}"), 42, std::nullopt},
        {"named version", jsonReply(200, R"({"version": 57})"), 57, std::nullopt},
        {"conflict", jsonReply(412, R"({"error": "version_conflict"})"), std::nullopt,
         APIError{412, "version_conflict"}},
        {"conflict without body", jsonReply(412, ""), std::nullopt, APIError{412, "http_412"}},
        {"empty body", jsonReply(200, ""), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        account.answerNext("v1/progress", c.reply);
        const auto r = run(api().push(token, 41, "{}"));
        if (c.version) {
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, *c.version);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(APIError::of(r.error()), c.error);
        }
    }
    // The service's own store answers a stale version with 412.
    account.setProgress(json::object(), 7);
    // The store holds 7, so a push based on 6 is refused and leaves it at 7; the next push, based
    // on 7, then gives 8. A failure there would show as -1.
    EXPECT_EQ(errorOf(run(api().push(token, 6, "{}"))), (APIError{412, "version_conflict"}));
    EXPECT_EQ(run(api().push(token, 7, "{}")).value_or(-1), 8);
}

// An event type made up for this test: sendEvents takes a list of it and needs just a conversion
// to JSON.
struct Event {
    std::string ref;
    int hint = 0;
};
// nlohmann finds this by argument type, so it must stay in the namespace of Event. The ordered
// type keeps ref before hint in the text sent.
void to_json(nlohmann::ordered_json &j, const Event &e) {
    j = {{"ref", e.ref}, {"hint", e.hint}};
}

TEST_F(AccountFixture, SendEventsPostsTheBatchAndReadsStats) {
    const QString token = account.addUser("an@example.com", "pw");
    account.setStat("c:apple", {{"n", 4}, {"m", 2}, {"d", 0.25}, {"h", json::array()}});
    // The first type argument is the record to read for each reference; the event type follows
    // from the list.
    const auto r = run(
        api().sendEvents<kqtyping::Stat>(token, std::vector<Event>{{"c:apple", 2}, {"g:x", 0}}));
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(
        bodyOf(last()),
        (json{{"events", {{{"ref", "c:apple"}, {"hint", 2}}, {{"ref", "g:x"}, {"hint", 0}}}}}));
    // The service was given a record for c:apple alone, but the reply covers both references in
    // the batch.
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ(r->at("c:apple").n, 4);
    EXPECT_EQ(r->at("c:apple").m, 2);

    struct Case {
        const char *name;
        QByteArray body;
        bool ok;
    };
    // This reply is read strictly: a member besides stats fails it, whereas a pull passes over
    // members it does not know. Leaving stats out is allowed and gives an empty map. One record
    // that does not read fails the whole reply.
    const std::vector<Case> cases{
        {"empty stats", R"({"stats": {}})", true},
        {"empty object", "{}", true},
        {"another member", R"({"stats": {}, "ok": true})", false},
        {"a record that does not read", R"({"stats": {"a": {"n": "x"}}})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        account.answerNext("v1/events", jsonReply(200, c.body));
        // The batch is empty, and the request is sent all the same, or the prepared reply would
        // not be met.
        const auto s = run(api().sendEvents<kqtyping::Stat>(token, std::vector<Event>{}));
        ASSERT_EQ(bool(s), c.ok);
        if (s) {
            EXPECT_TRUE(s->empty());
        } else {
            EXPECT_FALSE(APIError::of(s.error()));
        }
    }
}

// Replies past their cap fail while they come, with or without an announced length, and are never
// read whole: the client stops taking the reply once it passes the cap. The server keeps within
// a window of what the client's reply was handed, so that what it wrote counts what the client
// took, not what the sockets held on the way.
TEST_F(AccountFixture, RepliesPastTheirCapAreCutOff) {
    // A reply of 1 GiB that the client is expected to give up on, and a window of 1 MiB for how
    // far the server may run ahead.
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    struct Case {
        const char *name;
        std::function<APIError(AccountAPI)> run;
        qint64 cap;
    };
    const std::vector<Case> cases{
        {"reset code", [&](AccountAPI a) { return errorOf(run(a.sendCode("an@example.com"))); },
         AccountAPI::kMaxReplyBytes},
        {"pull", [&](AccountAPI a) { return errorOf(run(a.pull("t"))); },
         AccountAPI::kMaxPullReplyBytes},
    };
    for (const Case &c : cases) {
        for (const bool announce : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (announce ? ", announced" : ", unannounced"));
            // A new server for each round, so the counts of bytes written and replies completed
            // belong to this round alone.
            testsupport::EndlessReply endless(huge, announce);
            qint64 handed = 0;
            // The server asks this function how much the client has been handed and waits once it
            // is a window ahead, until resume is called.
            endless.pace([&] { return handed; }, window);
            // Seen before the client's own reader, which takes all there is.
            nam.made = [&](QNetworkReply *reply) {
                // Slots run in the order they were connected. This one must come first:
                // bytesAvailable then shows what has newly arrived, and after the client's reader
                // had emptied the reply it would show 0. Without the resume, a waiting server
                // would not write on and the cap would not be reached.
                QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
                    handed += reply->bytesAvailable();
                    endless.resume();
                });
            };
            ASSERT_TRUE(endless.start());
            // The status stays 200, as the service did answer so; the code tells that the reply
            // was cut off.
            EXPECT_EQ(c.run(AccountAPI(endless.url("/api"), &nam)),
                      (APIError{200, "response_too_large"}));
            // The function refers to this round's server and count, which end with the round, so
            // it is removed before a later reply could call it.
            nam.made = nullptr;
            // A completed reply would mean that the client let the whole 1 GiB come through.
            EXPECT_EQ(endless.completed(), 0);
            // The bytes arrive in pieces, so the count may pass the cap a little before the client
            // stops; two windows, 2 MiB, are allowed for that.
            EXPECT_LE(handed, c.cap + 2 * window);
            // What the server wrote may run ahead of what the client was handed, so its bound is
            // wider by two more windows.
            EXPECT_LT(endless.written(), c.cap + 4 * window);
        }
    }
    // A reply of exactly the cap is read as any other (here: the wrong status).
    testsupport::EndlessReply fits(AccountAPI::kMaxReplyBytes, false);
    // Checks the edge from the other side: the cap itself is still allowed, so the failure is the
    // status 200 that sendCode does not accept, and not the size.
    ASSERT_TRUE(fits.start());
    EXPECT_EQ(errorOf(run(AccountAPI(fits.url("/api"), &nam).sendCode("an@example.com"))),
              (APIError{200, "http_200"}));
}

// The largest learner the program is measured with: 80,000 item records, each keeping 3 sightings
// in the copy a device pushes (none has a lesson here), and a full history. Its pull answer, with
// item references three times as long as these, stays within the pull's cap.
TEST(AccountAPIPullCap, HoldsTheLargestLearner) {
    // Compacting needs a lookup from item to lessons; this one finds none for any reference.
    struct NoLessons : apptypes::LessonLookup {
        std::vector<std::string> lessons(std::string_view) const override { return {}; }
    };
    const NoLessons lookup;
    const apptypes::Progress pushed =
        apptypes::compacted(testsupport::largeSaveData(80'000, 12, 2'000).progress, lookup);
    // Adds up the bytes of the references, which are the keys of the memory map. The start value
    // is a size_t because accumulate sums in the type of its start value, and a plain 0 would make
    // that int.
    const std::size_t refs =
        std::accumulate(pushed.memory.begin(), pushed.memory.end(), std::size_t(0),
                        [](std::size_t sum, const auto &item) { return sum + item.first.size(); });
    // The text already holds each reference once, so adding their length twice more gives the size
    // with references three times as long. For example, a reference of 10 bytes adds 20 and counts
    // as 30.
    const std::size_t answer = apptypes::progressText(pushed).size() + 2 * refs + 64;
    // Larger than the ordinary cap, which is why a pull has a cap of its own; with the ordinary
    // one this learner's progress could not be fetched.
    EXPECT_GT(answer, std::size_t(AccountAPI::kMaxReplyBytes));
    EXPECT_LT(answer, std::size_t(AccountAPI::kMaxPullReplyBytes));
}

} // namespace
} // namespace kqprogress::testing
