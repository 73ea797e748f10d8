// The store over the HTTP transport against a local feedback service.
#include "HQXFeedbackKit/FeedbackAPIError.h"
#include "HQXFeedbackKit/FeedbackDiagnosticsCollector.h"
#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/HTTPFeedbackTransport.h"

#include "FeedFixture.h"
#include "Localization/Localization.h"
#include "support/EventLoop.h"
#include "support/FeedbackServer.h"
#include "support/TestServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;
using nlohmann::json;
using testsupport::await;

namespace {

// Runs a real store and transport against a server in the same process, with settings in a
// temporary directory. Members are destroyed in reverse order, so the store goes first, before the
// settings and the network manager it points to.
class FeedbackStoreServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running, so tests may count on a
        // running server and an open store.
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(server.start());
        open();
    }
    // Configuring a store installs its language callback for the whole process; clearing it keeps
    // it from reaching later tests.
    void TearDown() override { FeedbackLocalization::setIsEnglishProvider({}); }

    // Stands for a program restart: the new store reads the same settings file but knows no
    // configuration, so configure() must follow. The old store is dropped first because it holds a
    // plain pointer to the settings.
    void open(std::chrono::milliseconds timeout = HTTPFeedbackTransport::defaultTimeout) {
        store.reset();
        settings = std::make_unique<QSettings>(tmp.filePath("s.ini"), QSettings::IniFormat);
        store =
            std::make_unique<FeedbackStore>(std::make_shared<HTTPFeedbackTransport>(&nam, timeout),
                                            settings.get(), [this] { return now; });
    }

    // An empty address means the local service. The user is read through a callback, so a test may
    // set it after this call and the store sees the change.
    void configure(QUrl base = {}) {
        store->configure(FeedbackConfiguration(
            appId, base.isEmpty() ? feedback.base() : base, FeedbackCategoryOption::defaults(),
            true, 2, [] { return false; }, [this] { return user; },
            [] {
                return FeedbackAppContext{"settings", {{"theme", "dark"}}};
            },
            {}, {}, FeedbackAppInfo{"1.4.0", "42"}));
    }

    // Leaves the query out, so tests can compare the order of requests without spelling out
    // parameters.
    std::vector<QString> requestLines() const {
        std::vector<QString> out;
        for (const auto &r : server.requests())
            out.push_back(QString::fromUtf8(r.method) + ' ' + r.path);
        return out;
    }

    const QString appId = "com.quenwick.test";
    QTemporaryDir tmp;
    testsupport::TestServer server;
    // Built on the server, so it must be declared after it.
    testsupport::FeedbackServer feedback{server, fixtureFeed()};
    QNetworkAccessManager nam;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<FeedbackStore> store;
    // A hand-driven clock: time passes only when a test adds to it, which makes the refresh
    // interval testable without waiting.
    std::chrono::steady_clock::time_point now{std::chrono::hours(2)};
    std::optional<FeedbackUserContext> user;
};

} // namespace

TEST_F(FeedbackStoreServiceTest, SignedInFirstRefreshLinksThenFetches) {
    configure();
    user = FeedbackUserContext{"user-1", std::nullopt, std::nullopt};
    // The link request fails on purpose, to show that the survey fetch goes ahead regardless.
    feedback.force("v1/credits/link", 500, "<html>down</html>", "text/html");
    await(store->refreshSurveys());

    EXPECT_EQ(requestLines(),
              (std::vector<QString>{"POST /fb/v1/credits/link", "GET /fb/v1/surveys"}));
    const QString device = FeedbackDiagnosticsCollector::stableDeviceID(appId);
    // Compared as raw text, so both the alphabetical order of the keys and the percent-encoding
    // count.
    const QByteArray expectedQuery =
        "app_id=com.quenwick.test&app_version=1.4.0&device_id=" + device.toUtf8() +
        "&locale=" + QUrl::toPercentEncoding(QLocale::system().name()) +
        "&platform=linux&user_id=user-1";
    EXPECT_EQ(server.requests()[1].rawQuery, expectedQuery);
    // Parsed before comparing, so the order of keys in the body does not matter.
    EXPECT_EQ(json::parse(server.requests()[0].body.toStdString()),
              (json{{"app_id", appId.toStdString()},
                    {"device_id", device.toStdString()},
                    {"user_id", "user-1"}}));
    EXPECT_EQ(store->surveys().size(), 3u);
    // The failed link is not reported as a survey sync error.
    EXPECT_FALSE(store->lastSurveySyncError());

    // 30 s later an unforced refresh sends nothing at all.
    server.clearRequests();
    // Still inside the sixty seconds that the successful fetch started. The failed link is not
    // tried again either.
    now += std::chrono::seconds(30);
    await(store->refreshSurveys());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedbackStoreServiceTest, FeedbackWithTwoAttachmentsArrivesWhole) {
    configure();
    const QByteArray png =
        QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwA"
                               "EhQGAhKmMIQAAAABJRU5ErkJggg==");
    const std::vector<FeedbackAttachment> attachments{
        {QUuid::createUuid(), "image/png", png, "one.png"},
        {QUuid::createUuid(), "image/jpeg", QByteArray("\xff\xd8\xff\xd9", 4), "two.jpg"}};
    // The spaces and line break around the message and the address are there to be trimmed, and
    // the lesson entry is to be merged with the host's theme.
    const auto receipt =
        await(store->submitFeedback("bug", " Ứng dụng treo khi gõ.\n", 5, QString(" hoc@vien.vn "),
                                    true, attachments, {{"lesson", "L1"}}));
    ASSERT_TRUE(receipt) << receipt.error().text;
    EXPECT_EQ(receipt->attachmentsSaved, 2);
    ASSERT_EQ(feedback.feedbackItems().size(), 1u);
    const json &item = feedback.feedbackItems()[0];
    const QString device = FeedbackDiagnosticsCollector::stableDeviceID(appId);
    const std::string os =
        (QSysInfo::productType() + ' ' + QSysInfo::productVersion()).toStdString();
    // The same fallback as the payload is expected to use when the hardware gives no model name.
    const std::string model =
        FeedbackDiagnosticsCollector::hardwareModel().value_or("PC").toStdString();
    const std::string locale = QLocale::system().name().toStdString();
    // The whole object is compared, so a surplus field fails as well; with no user set, there must
    // be no user_id. Context entries appear twice, plainly under context and with the prefix ctx_
    // in the diagnostics. The four JPEG bytes ff d8 ff d9 become "/9j/2Q==" in Base64.
    const json expected{
        {"app_id", "com.quenwick.test"},
        {"app_version", "1.4.0"},
        {"build_number", "42"},
        {"platform", "linux"},
        {"os_version", os},
        {"device_model", model},
        {"locale", locale},
        {"device_id", device.toStdString()},
        {"category", "bug"},
        {"message", "Ứng dụng treo khi gõ."},
        {"screen", "settings"},
        {"contact_email", "hoc@vien.vn"},
        {"rating", 5},
        {"context", {{"theme", "dark"}, {"lesson", "L1"}}},
        {"diagnostics",
         {{"app_id", "com.quenwick.test"},
          {"app_version", "1.4.0"},
          {"build_number", "42"},
          {"platform", "linux"},
          {"os_version", os},
          {"device_model", model},
          {"locale", locale},
          {"screen", "settings"},
          {"ctx_theme", "dark"},
          {"ctx_lesson", "L1"}}},
        {"attachments",
         {{{"mime_type", "image/png"}, {"data_b64", png.toBase64().toStdString()}},
          {{"mime_type", "image/jpeg"}, {"data_b64", "/9j/2Q=="}}}},
    };
    EXPECT_EQ(item, expected) << item.dump(1);
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/json");
    EXPECT_FALSE(server.requests()[0].hasHeader("authorization"));
}

TEST_F(FeedbackStoreServiceTest, RewardedAnswerRaisesTheBalanceOnceAndForAll) {
    std::vector<CreditReward> rewards;
    // Configured by hand instead of through configure(), because this test needs a reward callback
    // and wants an empty host context.
    store->configure(FeedbackConfiguration(
        appId, feedback.base(), {}, true, 2, [] { return false; }, [] { return std::nullopt; },
        [] { return FeedbackAppContext{}; }, {},
        [&](const CreditReward &r) { rewards.push_back(r); }, {}));
    // A second window of the same device, with a cache of its own, has seen the same feed.
    QSettings otherSettings(tmp.filePath("other.ini"), QSettings::IniFormat);
    FeedbackStore other(std::make_shared<HTTPFeedbackTransport>(&nam), &otherSettings);
    // Takes the same app id and therefore the same device id, so to the service both stores are
    // one respondent.
    other.configure(*store->configuration());
    await(store->refreshSurveys());
    await(other.refreshSurveys());
    ASSERT_EQ(store->surveys().size(), 3u);
    ASSERT_EQ(other.surveys().size(), 3u);
    // A copy, because answering removes the survey from the store's list while its id is still
    // needed below.
    const Survey uuidSurvey = store->surveys()[1];

    // The three kinds of answer travel as a string, an array and a number, as the check of the
    // stored answers shows.
    const auto first = await(
        store->submitSurvey(uuidSurvey, {{"when", SurveyAnswerValue::choice("evening")},
                                         {"what", SurveyAnswerValue::choices({"phrases", "words"})},
                                         {"nps", SurveyAnswerValue::number(9)}}));
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(server.requests().back().rawPath,
              "/fb/v1/surveys/7d444840-9dc0-11d1-b245-5ffdce74fad2/responses");
    ASSERT_TRUE(first->reward);
    EXPECT_EQ(first->reward->credits, 10);
    EXPECT_EQ(rewards.size(), 1u);
    EXPECT_EQ(store->creditBalance(), 10);
    EXPECT_EQ(store->surveys().size(), 2u);
    EXPECT_EQ(feedback.surveyAnswers().back()["answers"],
              (json{{"when", "evening"}, {"what", json::array({"phrases", "words"})}, {"nps", 9}}));

    // Kept across a restart.
    open();
    // The cache is filed under the app id and read on configuring, so the balance is there only
    // after this call.
    configure();
    EXPECT_EQ(store->creditBalance(), 10);
    EXPECT_TRUE(store->completedSurveyIDs().contains(uuidSurvey.id));

    // The second answer is refused; that window drops the survey and keeps its balance.
    const auto again = await(other.submitSurvey(other.surveys()[1], {}));
    ASSERT_FALSE(again);
    EXPECT_EQ(feedbackAPIError(again.error()), FeedbackAPIError(409, "already_submitted"));
    EXPECT_EQ(describe(again.error()), "Bạn đã hoàn thành khảo sát này rồi.");
    EXPECT_EQ(other.surveys().size(), 2u);
    EXPECT_TRUE(other.completedSurveyIDs().contains(uuidSurvey.id));
    // A refusal brings no credits, and the balance earned through the other store is not fetched
    // on its own.
    EXPECT_EQ(other.creditBalance(), 0);
    EXPECT_FALSE(other.isSubmitting());
    // The service paid once: 10 credits, not 20, after two attempts.
    EXPECT_EQ(feedback.balance("device:" + FeedbackDiagnosticsCollector::stableDeviceID(appId)),
              10);
}

TEST_F(FeedbackStoreServiceTest, FailuresGiveTheirCodesAndTexts) {
    configure();
    // The body carries a code of its own here, and the text shown follows from it.
    feedback.force("v1/surveys", 429, R"({"error":"rate_limited"})");
    await(store->refreshSurveys());
    EXPECT_EQ(store->lastSurveySyncError(), "Bạn gửi hơi nhanh, vui lòng thử lại sau ít phút.");

    feedback.force("v1/feedback", 500, "<html><h1>500</h1></html>", "text/html");
    const auto html = await(store->submitFeedback("bug", "m", {}, {}, false, {}, {}));
    // An HTML body holds no error code, so one is formed from the status: 500 gives http_500.
    EXPECT_EQ(feedbackAPIError(html.error()), FeedbackAPIError(500, "http_500"));
    EXPECT_EQ(describe(html.error()), "Gửi không thành công (http_500).");
    // The text is made when describe() is called, so the same error reads differently after a
    // change of language. The language is set back because it outlives this test.
    l10n::setLanguage("en");
    EXPECT_EQ(describe(html.error()), "Sending failed (http_500).");
    l10n::setLanguage("vi");
    EXPECT_FALSE(store->isSubmitting());

    // Listening briefly yields a free port number; once closed, a connection to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl closedBase(QStringLiteral("http://127.0.0.1:%1/fb").arg(closed.serverPort()));
    closed.close();
    configure(closedBase);
    // Forced, so that the refresh interval has no say in whether a request is tried.
    await(store->refreshSurveys(true));
    EXPECT_EQ(store->lastSurveySyncError(), "Không kết nối được tới máy chủ phản hồi.");

    // Connections succeed but nobody answers, so only the 300 ms timeout set on the new transport
    // ends the request. It is reported as the same network error as a refused connection.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    open(std::chrono::milliseconds(300));
    configure(QUrl(QStringLiteral("http://127.0.0.1:%1/fb").arg(silent.serverPort())));
    const auto quiet = await(store->submitFeedback("bug", "m", {}, {}, false, {}, {}));
    EXPECT_EQ(feedbackAPIError(quiet.error()), FeedbackAPIError::network());
    EXPECT_FALSE(store->isSubmitting());
}

TEST_F(FeedbackStoreServiceTest, DefaultAddressSendsNothing) {
    configure(
        FeedbackConfiguration::baseURLFrom(*settings, FeedbackConfiguration::productionURLKey));
    ASSERT_EQ(store->configuration()->baseURL, QUrl(FeedbackConfiguration::unsetURL));
    user = FeedbackUserContext{"user-1", std::nullopt, std::nullopt};
    await(store->refreshSurveys());
    EXPECT_EQ(store->lastSurveySyncError(), "Không kết nối được tới máy chủ phản hồi.");
    const auto sent = await(store->submitFeedback("bug", "m", {}, {}, false, {}, {}));
    EXPECT_EQ(feedbackAPIError(sent.error()), FeedbackAPIError::network());
    EXPECT_TRUE(server.requests().empty());
    // Replies are children of the manager that creates them, so finding none goes further than the
    // server's empty list: no request is left pending to some other address.
    EXPECT_TRUE(nam.findChildren<QNetworkReply *>().isEmpty());
}
