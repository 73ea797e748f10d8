/*
 * Runs the HTTP transport against servers on the local machine and checks both sides of each
 * exchange: what was sent, and what the caller gets back. A call returns a future; await() turns
 * it into a result holding either the decoded answer or an error, and apiError() takes the service
 * error out of the latter. Tests on the fixture share one recording server, whose answers can be
 * forced per path. The plain tests build their own transport, for cases such as a closed port, a
 * server that stays silent or an address that is not set.
 */
#include "HQXFeedbackKit/HTTPFeedbackTransport.h"
#include "HQXFeedbackKit/FeedbackAPIError.h"

#include "FeedFixture.h"
#include "support/EndlessReply.h"
#include "support/EventLoop.h"
#include "support/FeedbackServer.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;
using nlohmann::json;
using testsupport::await;

namespace {

// Every way out that is not a service error adds a failure and returns status -1 with code "none",
// which none of the expected errors here equals. The caller can therefore compare the value
// directly, and the log still says what really came back.
template <class T> FeedbackAPIError apiError(const foundation::Result<T> &r) {
    if (r) {
        ADD_FAILURE() << "the call succeeded";
        return {-1, "none"};
    }
    auto e = feedbackAPIError(r.error());
    if (!e) {
        ADD_FAILURE() << "not a service error: " << r.error().text;
        return {-1, "none"};
    }
    return *e;
}

class HTTPFeedbackTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Needs at least one recorded request: back() on an empty list is undefined. Call it after a
    // request is known to have arrived.
    const testsupport::Request &last() const { return server.requests().back(); }

    // The order matters: feedback is built on server and transport is given the address of nam, so
    // each is created after what it uses and destroyed before it.
    testsupport::TestServer server;
    testsupport::FeedbackServer feedback{server, fixtureFeed()};
    testsupport::ShowingAccess nam;
    HTTPFeedbackTransport transport{&nam};
    const json payload{{"app_id", "com.q"}, {"message", "Xin chào"}};
};

} // namespace

TEST_F(HTTPFeedbackTransportTest, FeedbackPostsJsonAndReadsTheReceipt) {
    const auto receipt = await(transport.submitFeedback(feedback.base(), payload));
    ASSERT_TRUE(receipt) << receipt.error().text;
    EXPECT_EQ(receipt->id, "fb-1");
    EXPECT_EQ(receipt->status, "received");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(last().path, "/fb/v1/feedback");
    EXPECT_EQ(last().header("content-type"), "application/json");
    EXPECT_FALSE(last().hasHeader("authorization"));
    // Compared as parsed JSON, so key order and spacing in the sent bytes do not matter.
    EXPECT_EQ(json::parse(last().body.toStdString()), payload);
    ASSERT_EQ(feedback.feedbackItems().size(), 1u);
}

TEST_F(HTTPFeedbackTransportTest, GetsCarryTheSortedQueryAndNoBody) {
    const FeedbackQuery query{{"user_id", "u 1"},
                              {"platform", "linux"},
                              {"app_id", "com.q"},
                              {"locale", ""},
                              {"device_id", "a+b&c=d/é"}};
    const auto feed = await(transport.fetchSurveys(feedback.base(), query));
    ASSERT_TRUE(feed) << feed.error().text;
    EXPECT_EQ(feed->surveys.size(), 3u);
    EXPECT_EQ(last().method, "GET");
    EXPECT_EQ(last().path, "/fb/v1/surveys");
    // Keys come out in alphabetical order whatever order they were given in. A space becomes %20,
    // and a plus becomes %2B because a bare one is often read as a space. The é is sent as its two
    // UTF-8 bytes, and the empty locale keeps its key.
    EXPECT_EQ(last().rawQuery,
              "app_id=com.q&device_id=a%2Bb%26c%3Dd%2F%C3%A9&locale=&platform=linux&user_id=u%201");
    EXPECT_TRUE(last().body.isEmpty());
    EXPECT_FALSE(last().hasHeader("content-type"));

    const auto credits =
        await(transport.fetchCredits(feedback.base(), {{"device_id", "d"}, {"app_id", "a"}}));
    ASSERT_TRUE(credits) << credits.error().text;
    EXPECT_EQ(last().path, "/fb/v1/credits");
    EXPECT_EQ(last().rawQuery, "app_id=a&device_id=d");
}

TEST_F(HTTPFeedbackTransportTest, FailedAnswersGiveStatusAndCode) {
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QByteArray contentType;
        const char *code;
    };
    // The code is taken from the body only when that is a JSON object with a single "error"
    // holding a string. Anything else falls back to "http_" and the status, so a duplicate key
    // with 429 gives http_429. The last body looks like a receipt, but submitting feedback
    // succeeds with 201 only, so 200 is an error too.
    const Case cases[] = {
        {"service code", 429, R"({"error":"rate_limited"})", "application/json", "rate_limited"},
        {"html page", 500, "<html><body>Internal error</body></html>", "text/html", "http_500"},
        {"error is a number", 400, R"({"error":42})", "application/json", "http_400"},
        {"not an object", 400, R"(["rate_limited"])", "application/json", "http_400"},
        {"empty body", 503, "", "text/plain", "http_503"},
        {"error given twice", 429, R"({"error":"a","error":"rate_limited"})", "application/json",
         "http_429"},
        {"success status of another call", 200,
         R"({"id":"x","status":"ok","created_at":1,"attachments_saved":0})", "application/json",
         "http_200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.force("v1/feedback", c.status, c.body, c.contentType);
        const auto result = await(transport.submitFeedback(feedback.base(), payload));
        EXPECT_EQ(apiError(result), FeedbackAPIError(c.status, c.code));
    }
    // A GET answered 201 is as wrong as a POST answered 200.
    feedback.force("v1/credits", 201, R"({"balance":1,"grants":[]})");
    EXPECT_EQ(apiError(await(transport.fetchCredits(feedback.base(), {}))),
              FeedbackAPIError(201, "http_201"));
}

TEST_F(HTTPFeedbackTransportTest, AnswersPastTheCapAreCutOff) {
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    for (const bool announce : {false, true}) {
        SCOPED_TRACE(announce ? "announced" : "unannounced");
        // 201 is the success status of this call, so the error below comes from the size of the
        // answer and not from its status.
        testsupport::EndlessReply endless(huge, announce, 201);
        // Seen before the client's own reader, which takes all there is.
        nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        EXPECT_EQ(apiError(await(transport.submitFeedback(endless.url("/fb"), payload))),
                  FeedbackAPIError(201, "response_too_large"));
        // The callback refers to endless, which is gone at the end of this round, so it must not
        // stay set.
        nam.made = nullptr;
        EXPECT_EQ(endless.completed(), 0);
        // The limits allow a few windows of 1 MiB for data already on its way when the client
        // stops. Reading the whole answer and then refusing it would come to 1 GiB and fail here.
        EXPECT_LE(endless.handed(), HTTPFeedbackTransport::kMaxReplyBytes + 2 * window);
        EXPECT_LT(endless.written(), HTTPFeedbackTransport::kMaxReplyBytes + 4 * window);
    }
}

TEST_F(HTTPFeedbackTransportTest, UnreadableSuccessIsADecodingError) {
    // The status is right and the JSON parses, but a required key is absent. That is an Invalid
    // error naming the key, not a service error, so callers can tell a bad body from a refusal.
    feedback.force("v1/surveys", 200, R"({"surveys":[],"credit_balance":1})");
    const auto feed = await(transport.fetchSurveys(feedback.base(), {}));
    ASSERT_FALSE(feed);
    EXPECT_FALSE(feedbackAPIError(feed.error()));
    EXPECT_EQ(feed.error().kind, foundation::ErrorKind::Invalid);
    EXPECT_EQ(feed.error().text, "completed_survey_ids: missing");
}

TEST_F(HTTPFeedbackTransportTest, LinkBalanceIsReadLeniently) {
    // Whatever is not a whole number reads as 0 and the call still succeeds: a missing key, a
    // string, 7.5, an array, even text that is not JSON. 7.0 counts as whole and gives 7.
    const std::pair<const char *, std::int64_t> cases[] = {
        {R"({"balance":7})", 7}, {"{}", 0},  {R"({"balance":"7"})", 0}, {R"({"balance":7.5})", 0},
        {"not json", 0},         {"[7]", 0}, {R"({"balance":7.0})", 7},
    };
    for (const auto &[body, balance] : cases) {
        SCOPED_TRACE(body);
        feedback.force("v1/credits/link", 200, body);
        const auto linked = await(transport.linkCredits(feedback.base(), payload));
        ASSERT_TRUE(linked) << linked.error().text;
        EXPECT_EQ(*linked, balance);
    }
}

TEST_F(HTTPFeedbackTransportTest, SurveyIdIsOneEncodedSegment) {
    // A slash, question mark or hash left as it is would end the segment or the path, and a bare
    // percent sign would read as the start of an escape. Three dots are an ordinary name, unlike
    // the one and two dots refused below.
    const std::pair<QString, QByteArray> cases[] = {
        {"7d444840-9dc0-11d1-b245-5ffdce74fad2", "7d444840-9dc0-11d1-b245-5ffdce74fad2"},
        {"a/b?c#d%e", "a%2Fb%3Fc%23d%25e"},
        {"khảo sát", "kh%E1%BA%A3o%20s%C3%A1t"},
        {"...", "..."},
    };
    for (const auto &[id, segment] : cases) {
        SCOPED_TRACE(id.toStdString());
        server.clearRequests();
        await(transport.submitSurveyResponse(feedback.base(), id, payload));
        ASSERT_EQ(server.requests().size(), 1u);
        // Checked on the raw path, since a decoded one could not tell %2F from a real slash.
        EXPECT_EQ(last().rawPath, "/fb/v1/surveys/" + segment + "/responses");
        EXPECT_EQ(last().header("content-type"), "application/json");
    }
    // Ids that cannot stand as a segment are refused before anything is sent.
    server.clearRequests();
    // In a URL path "." and ".." are steps, not names: surveys/../responses would resolve to
    // v1/responses. An empty id would leave no segment at all.
    for (const QString id : {"", ".", ".."}) {
        SCOPED_TRACE(id.toStdString());
        auto future = transport.submitSurveyResponse(feedback.base(), id, payload);
        // Checked without await(), so the future must be finished when the call returns. Status 0
        // stands for no HTTP answer.
        ASSERT_TRUE(future.isFinished());
        EXPECT_EQ(apiError(future.result()), FeedbackAPIError(0, "invalid_survey_id"));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HTTPFeedbackTransport, EndpointsJoinTheBasePath) {
    // The base's own path is kept and its trailing slashes dropped, however many, so the join
    // always has exactly one.
    const std::pair<const char *, const char *> cases[] = {
        {"http://h:1", "http://h:1/v1/feedback"},
        {"http://h:1/", "http://h:1/v1/feedback"},
        {"https://h/api", "https://h/api/v1/feedback"},
        {"https://h/api/", "https://h/api/v1/feedback"},
        {"https://h/api//", "https://h/api/v1/feedback"},
    };
    for (const auto &[base, url] : cases) {
        SCOPED_TRACE(base);
        EXPECT_EQ(HTTPFeedbackTransport::endpoint(QUrl(base), {"v1", "feedback"}).toString(), url);
    }
}

TEST(HTTPFeedbackTransport, NoAnswerIsNetwork) {
    QNetworkAccessManager nam;

    // Listening for a moment gets a free port from the system; once closed, nothing answers there
    // and the connection is refused. The number is read before close(), after which serverPort()
    // gives 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    HTTPFeedbackTransport transport(&nam);
    const QUrl closedBase(QStringLiteral("http://127.0.0.1:%1/fb").arg(closedPort));
    EXPECT_EQ(apiError(await(transport.fetchSurveys(closedBase, {}))), FeedbackAPIError::network());

    // Accepts the connection and never answers: the injected time-out ends the call.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    HTTPFeedbackTransport impatient(&nam, std::chrono::milliseconds(300));
    const QUrl silentBase(QStringLiteral("http://127.0.0.1:%1/fb").arg(silent.serverPort()));
    EXPECT_EQ(apiError(await(impatient.submitFeedback(silentBase, json::object()))),
              FeedbackAPIError::network());
    // Reading the balance leniently covers odd bodies only: with no answer at all this call fails
    // like the others instead of giving 0.
    EXPECT_EQ(apiError(await(impatient.linkCredits(silentBase, json::object()))),
              FeedbackAPIError::network());
}

TEST(HTTPFeedbackTransport, UnsetAddressSendsNothing) {
    QNetworkAccessManager nam;
    HTTPFeedbackTransport transport(&nam);
    int started = 0;
    QObject::connect(&nam, &QNetworkAccessManager::finished, [&] { ++started; });
    const QUrl unset("https://feedback.quenwick.invalid/");
    auto feedback = transport.submitFeedback(unset, json::object());
    auto surveys = transport.fetchSurveys(unset, {{"app_id", "a"}});
    auto answer = transport.submitSurveyResponse(unset, "s1", json::object());
    auto credits = transport.fetchCredits(unset, {});
    auto link = transport.linkCredits(unset, json::object());
    // Failed before returning: no request object, no name lookup.
    ASSERT_TRUE(feedback.isFinished() && surveys.isFinished() && answer.isFinished() &&
                credits.isFinished() && link.isFinished());
    // The same error as for a server that cannot be reached, so callers handle both alike.
    EXPECT_EQ(apiError(feedback.result()), FeedbackAPIError::network());
    EXPECT_EQ(apiError(surveys.result()), FeedbackAPIError::network());
    EXPECT_EQ(apiError(answer.result()), FeedbackAPIError::network());
    EXPECT_EQ(apiError(credits.result()), FeedbackAPIError::network());
    EXPECT_EQ(apiError(link.result()), FeedbackAPIError::network());
    // A manager is the parent of the replies it creates, so a request still under way would be
    // found here; the finished count alone would miss it.
    EXPECT_EQ(nam.findChildren<QNetworkReply *>().size(), 0);
    EXPECT_EQ(started, 0);
}

TEST(HTTPFeedbackTransport, UnserialisablePayloadSendsNothing) {
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    QNetworkAccessManager nam;
    HTTPFeedbackTransport transport(&nam);
    // These two bytes are not valid UTF-8. The JSON value accepts them when built and fails only
    // when written out as text, so the error appears inside the call.
    const json bad{{"message", std::string("\xff\xfe")}};
    const auto result = await(transport.submitFeedback(server.url("/fb"), bad));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, foundation::ErrorKind::Invalid);
    EXPECT_FALSE(feedbackAPIError(result.error()));
    // The server is running and the address is good, so an empty list means that the payload
    // stopped the call.
    EXPECT_TRUE(server.requests().empty());
}
