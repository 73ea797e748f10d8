/*
 * Drives the store against a fake transport that records calls and returns prepared answers, so
 * the payloads, cached values and signals can be checked without a network. Each test runs twice,
 * with answers given at once and one event loop turn later, and must come out the same. A test
 * prepares an answer, awaits the operation, then looks at the recorded call and the store's state.
 * The fixture supplies the clock, user, context and screenshot that the store reads through
 * callbacks, and a store must be configured before it sends anything or reads its cache.
 */
#include "FakeFeedbackTransport.h"

#include "HQXFeedbackKit/FeedbackDiagnosticsCollector.h"
#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackStore.h"

#include "support/EventLoop.h"

#include <QBuffer>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace feedbacktest;
using nlohmann::json;
using testsupport::await;

namespace {

// The id doubles as the first localized text. Fields are filled by position, so a change in the
// order of the members of Survey must be followed here.
Survey survey(const QString &id, SurveyPlacement placement) {
    return Survey{id,
                  "app",
                  FeedbackLocalizedText(id),
                  FeedbackLocalizedText(),
                  {},
                  5,
                  placement,
                  std::nullopt,
                  std::nullopt};
}

// Store tests run with answers at once and one loop turn later.
class FeedbackStoreTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Selects the timing of the fake's answers and has to be set before a test starts an
        // operation.
        transport->later = GetParam();
        reopen();
    }
    // The language callback is process-wide and captures nothing of the fixture, but would still
    // change the texts of later tests.
    void TearDown() override { FeedbackLocalization::setIsEnglishProvider({}); }

    // Imitates a restart: memory is lost, the settings file stays. The transport is shared and
    // kept, so its recorded calls and prepared answers carry over. The new store is not configured
    // yet.
    void reopen() {
        store.reset();
        settings = std::make_unique<QSettings>(tmp.filePath("s.ini"), QSettings::IniFormat);
        store = std::make_unique<FeedbackStore>(transport, settings.get(), [this] { return now; });
    }

    // The user, context and screenshot callbacks read the fixture's members when called, so tests
    // may change these after configuring. The choice made by onReward is different: it is fixed
    // here, and a change needs another configure().
    FeedbackConfiguration configuration(const QString &appId = "app") {
        return FeedbackConfiguration(
            appId, QUrl("http://feedback.test/fb"), FeedbackCategoryOption::defaults(), true, 2,
            [] { return true; }, [this] { return user; }, [this] { return appContext; },
            [this] { return screenshot; },
            onReward ? std::function<void(const CreditReward &)>(
                           [this](const CreditReward &r) { rewards.push_back(r); })
                     : std::function<void(const CreditReward &)>(),
            FeedbackAppInfo{"1.4.0", "42"});
    }

    void configure(const QString &appId = "app") { store->configure(configuration(appId)); }

    QTemporaryDir tmp;
    std::shared_ptr<FakeFeedbackTransport> transport = std::make_shared<FakeFeedbackTransport>();
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<FeedbackStore> store;
    // A fixed start; tests move it forward by hand to cross the refresh interval.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::optional<FeedbackUserContext> user;
    // The host's context, with a theme that some tests override in the call itself.
    FeedbackAppContext appContext{"home", {{"theme", "light"}}};
    std::optional<QByteArray> screenshot;
    bool onReward = true;
    std::vector<CreditReward> rewards;
};

INSTANTIATE_TEST_SUITE_P(Answers, FeedbackStoreTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "LoopTurnLater" : "AtOnce"; });

} // namespace

TEST_P(FeedbackStoreTest, UnconfiguredStoreSendsNothing) {
    await(store->refreshSurveys(true));
    await(store->refreshCredits());
    const auto feedback =
        await(store->submitFeedback("bug", "m", std::nullopt, std::nullopt, false, {}, {}));
    const auto answer = await(store->submitSurvey(survey("s", SurveyPlacement::all), {}));
    // Status 0 sets this error apart from an HTTP answer: it arises before anything is sent.
    EXPECT_EQ(feedbackAPIError(feedback.error()), FeedbackAPIError(0, "not_configured"));
    EXPECT_EQ(feedbackAPIError(answer.error()), FeedbackAPIError(0, "not_configured"));
    EXPECT_FALSE(store->isSubmitting());
    EXPECT_FALSE(store->captureWindowScreenshotAttachment());
    // Takes effect in memory even so. The stored list is filed under an app id, which is not known
    // yet.
    store->dismissBanner("s");
    EXPECT_TRUE(store->dismissedBannerIDs().contains("s"));
    EXPECT_TRUE(transport->calls.empty());
    EXPECT_TRUE(settings->allKeys().isEmpty()); // a dismissal without configuration is not kept
}

TEST_P(FeedbackStoreTest, UnforcedRefreshWaitsSixtySecondsAfterASuccess) {
    configure();
    // The flag signals twice per fetch, once on and once off.
    QSignalSpy loading(store.get(), &FeedbackStore::isLoadingSurveysChanged);
    await(store->refreshSurveys());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(store->isLoadingSurveys());

    now += std::chrono::seconds(30);
    await(store->refreshSurveys());
    EXPECT_EQ(loading.count(), 2); // returned without touching the flag
    EXPECT_EQ(transport->calls.size(), 1u);

    // Forcing skips the interval, although only 30 s have passed.
    await(store->refreshSurveys(true));
    EXPECT_EQ(transport->calls.size(), 2u);

    // The window starts again at the forced fetch; a failure does not start it.
    now += std::chrono::seconds(60);
    // Exactly 60 s after the forced fetch an unforced one goes out again, so the interval ends at
    // 60 and not after it. This one is made to fail.
    transport->feed = tl::unexpected(FeedbackAPIError(500, "http_500").toError());
    await(store->refreshSurveys());
    EXPECT_EQ(store->lastSurveySyncError(), "Gửi không thành công (http_500).");
    // Goes out at the same clock time, because the failure before it started no interval. That
    // makes four calls: the first, the forced one and two failures.
    await(store->refreshSurveys());
    EXPECT_EQ(transport->calls.size(), 4u);
    EXPECT_FALSE(store->isLoadingSurveys());
}

TEST_P(FeedbackStoreTest, FeedDropsCompletedSurveysAndKeepsTheHigherBalance) {
    configure();
    // Survey b is both offered and listed as completed, so it must not show up as open.
    transport->feed = SurveyFeedResponse{{survey("a", SurveyPlacement::settings),
                                          survey("b", SurveyPlacement::all),
                                          survey("c", SurveyPlacement::homeBanner)},
                                         {"b"},
                                         7};
    await(store->refreshSurveys());
    ASSERT_EQ(store->surveys().size(), 2u);
    EXPECT_EQ(store->surveys()[0].id, "a");
    EXPECT_EQ(store->surveys()[1].id, "c");
    EXPECT_TRUE(store->completedSurveyIDs().contains("b"));
    EXPECT_EQ(store->creditBalance(), 7);
    // The completed ids and the balance are each saved under a key that ends in the app id, which
    // keeps apps apart.
    EXPECT_EQ(settings->value("hqx.fb.done.app").toStringList(), QStringList{"b"});
    EXPECT_EQ(settings->value("hqx.fb.credits.app").toLongLong(), 7);
    EXPECT_FALSE(store->lastSurveySyncError());

    // A lower balance from the feed is ignored; the credit summary replaces it.
    transport->feed->creditBalance = 3;
    transport->feed->completedSurveyIDs = {};
    await(store->refreshSurveys(true));
    EXPECT_EQ(store->creditBalance(), 7);
    EXPECT_TRUE(store->completedSurveyIDs().contains("b")); // the union, never less

    CreditGrantRecord grant{"g1", "survey", "b", 3, "sig", 1};
    // The summary is taken as it is, even when lower: 7 becomes 3, in memory and in the settings.
    transport->credits = CreditSummary{3, {grant}};
    await(store->refreshCredits());
    EXPECT_EQ(store->creditBalance(), 3);
    EXPECT_EQ(store->creditGrants(), std::vector<CreditGrantRecord>{grant});
    EXPECT_EQ(settings->value("hqx.fb.credits.app").toLongLong(), 3);

    // A failed summary must leave the last known balance alone instead of resetting it to 0.
    transport->credits = tl::unexpected(FeedbackAPIError::network().toError());
    await(store->refreshCredits());
    EXPECT_EQ(store->creditBalance(), 3);
}

TEST_P(FeedbackStoreTest, CreditsAreLinkedOncePerUser) {
    configure();
    const QString device = FeedbackDiagnosticsCollector::stableDeviceID("app");
    user = FeedbackUserContext{"u1", "a@b.c", "A"};
    // Linking fails, yet the user is noted as linked and the fetch follows. Later refreshes
    // therefore do not repeat the attempt for this user.
    transport->link = tl::unexpected(FeedbackAPIError(500, "http_500").toError());
    await(store->refreshSurveys());
    EXPECT_EQ(transport->operations(), (std::vector<std::string>{"link", "surveys"}));
    EXPECT_EQ(transport->calls[0].payload,
              (json{{"app_id", "app"}, {"device_id", device.toStdString()}, {"user_id", "u1"}}));
    EXPECT_EQ(store->lastLinkedUserId(), "u1");
    EXPECT_EQ(transport->calls[1].query.at("user_id"), "u1");

    await(store->refreshSurveys(true));
    EXPECT_EQ(transport->operations().back(), "surveys");
    // Link and fetch from the first refresh, and only a fetch from the second.
    EXPECT_EQ(transport->calls.size(), 3u);

    // The store reads the user again on each refresh, so a new id is linked without configuring
    // anew. The call at index 3 is that link.
    user->userId = "u2";
    await(store->refreshSurveys(true));
    EXPECT_EQ(transport->calls[3].operation, "link");
    EXPECT_EQ(store->lastLinkedUserId(), "u2");

    // An empty user id is nobody: no link and no user_id anywhere.
    transport->calls.clear();
    user->userId = "";
    await(store->refreshSurveys(true));
    await(store->refreshCredits());
    await(store->submitSurvey(survey("s", SurveyPlacement::all), {}));
    await(store->submitFeedback("bug", "m", std::nullopt, std::nullopt, true, {}, {}));
    EXPECT_EQ(transport->operations(),
              (std::vector<std::string>{"surveys", "credits", "answer", "feedback"}));
    // The list was cleared above, so the indexes follow the four operations in the order they were
    // started.
    EXPECT_FALSE(transport->calls[0].query.count("user_id"));
    EXPECT_FALSE(transport->calls[1].query.count("user_id"));
    EXPECT_FALSE(transport->calls[2].payload.contains("user_id"));
    EXPECT_FALSE(transport->calls[3].payload.contains("user_id"));
}

TEST_P(FeedbackStoreTest, BannerTakesTheFirstOpenSurveyOfItsPlacement) {
    configure();
    transport->feed = SurveyFeedResponse{{survey("A", SurveyPlacement::settings),
                                          survey("B", SurveyPlacement::all),
                                          survey("C", SurveyPlacement::homeBanner)},
                                         {},
                                         0};
    await(store->refreshSurveys());
    // Gives a word for "no survey", so that the checks can compare plain ids.
    auto banner = [&] {
        const auto s = store->primaryBannerSurvey(SurveyPlacement::homeBanner);
        return s ? s->id : QString("none");
    };
    // A is first in the feed but belongs to the settings; B fits each placement and so precedes C.
    EXPECT_EQ(banner(), "B");
    EXPECT_EQ(store->primaryBannerSurvey(SurveyPlacement::settings)->id, "A");
    // No survey names this placement, so the one for all of them answers.
    EXPECT_EQ(store->primaryBannerSurvey(SurveyPlacement::modal)->id, "B");
    store->dismissBanner("B");
    EXPECT_EQ(banner(), "C");
    EXPECT_EQ(settings->value("hqx.fb.dismissed.app").toStringList(), QStringList{"B"});
    transport->submission = SurveySubmissionResult{"r", std::nullopt, 0};
    // Index 2 is still C: dismissing B hides it from the banner but leaves it in the list of open
    // surveys. With C answered and B dismissed, nothing remains for the home banner.
    await(store->submitSurvey(store->surveys()[2], {}));
    EXPECT_EQ(banner(), "none");
}

TEST_P(FeedbackStoreTest, FeedbackPayloadFollowsTheForm) {
    configure();
    user = FeedbackUserContext{"u1", "hidden@example.com", "Name"};
    std::vector<FeedbackAttachment> three;
    // Contents are told apart by letter: "aaaa", "bbbb" and "cccc".
    for (int i = 0; i < 3; ++i)
        three.push_back({QUuid::createUuid(), "image/png", QByteArray(4, char('a' + i)),
                         QString("f%1.png").arg(i)});
    QSignalSpy submitting(store.get(), &FeedbackStore::isSubmittingChanged);
    // Covers the optional parts at once: no rating, a contact of spaces only, diagnostics off, and
    // one attachment more than the configured two.
    const auto receipt =
        await(store->submitFeedback("content", "  Lỗi chữ \n", std::nullopt, QString("   "), false,
                                    three, {{"theme", "dark"}, {"hint", "x"}}));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(submitting.count(), 2);
    ASSERT_EQ(transport->calls.size(), 1u);
    const json &p = transport->calls[0].payload;
    EXPECT_EQ(p["message"], "Lỗi chữ");
    EXPECT_EQ(p["category"], "content");
    EXPECT_EQ(p["screen"], "home");
    EXPECT_EQ(p["user_id"], "u1");
    EXPECT_EQ(p["build_number"], "42");
    EXPECT_EQ(p["app_version"], "1.4.0");
    EXPECT_EQ(p["platform"], "linux");
    // Both a missing rating and a blank contact leave their keys out altogether instead of sending
    // null or an empty string.
    EXPECT_FALSE(p.contains("contact_email"));
    EXPECT_FALSE(p.contains("rating"));
    EXPECT_FALSE(p.contains("diagnostics"));
    // On the shared key the value from the call wins over the host's: dark, not light.
    EXPECT_EQ(p["context"], (json{{"theme", "dark"}, {"hint", "x"}}));
    ASSERT_EQ(p["attachments"].size(), 2u);
    // The second picture's "bbbb" in Base64; the third one is cut off.
    EXPECT_EQ(p["attachments"][1], (json{{"mime_type", "image/png"}, {"data_b64", "YmJiYg=="}}));
    // Searches the whole payload, because the address of the signed-in user must not slip in when
    // the form itself gave no contact.
    EXPECT_EQ(p.dump().find("hidden@example.com"), std::string::npos);

    // The opposite case: rating, contact and diagnostics are given, and with no extra context the
    // host's theme stands.
    await(store->submitFeedback("bug", "m", 4, QString(" a@b.c "), true, {}, {}));
    const json &q = transport->calls[1].payload;
    EXPECT_EQ(q["rating"], 4);
    EXPECT_EQ(q["contact_email"], "a@b.c");
    EXPECT_EQ(q["context"], (json{{"theme", "light"}}));
    EXPECT_EQ(q["diagnostics"]["ctx_theme"], "light");
    EXPECT_EQ(q["diagnostics"]["screen"], "home");
    // An empty list also leaves its key out.
    EXPECT_FALSE(q.contains("attachments"));

    transport->receipt = tl::unexpected(FeedbackAPIError(400, "invalid_email").toError());
    const auto failed =
        await(store->submitFeedback("bug", "m", std::nullopt, QString("x"), false, {}, {}));
    // The status and code of the failure reach the caller unchanged, and the submitting flag is
    // released.
    EXPECT_EQ(feedbackAPIError(failed.error()), FeedbackAPIError(400, "invalid_email"));
    EXPECT_FALSE(store->isSubmitting());
}

TEST_P(FeedbackStoreTest, SurveyAnswersLeaveBlankOnesOut) {
    configure();
    // Blank text and an empty choice list count as unanswered. A zero is a real answer and must
    // stay, and " a " keeps its spaces, unlike a feedback message, which is trimmed.
    await(store->submitSurvey(survey("s", SurveyPlacement::all),
                              {{"blank", SurveyAnswerValue::text("   ")},
                               {"none", SurveyAnswerValue::choices({})},
                               {"zero", SurveyAnswerValue::number(0)},
                               {"spaced", SurveyAnswerValue::text(" a ")},
                               {"pick", SurveyAnswerValue::choice("morning")},
                               {"picks", SurveyAnswerValue::choices({"a", "b"})}}));
    ASSERT_EQ(transport->calls.size(), 1u);
    EXPECT_EQ(transport->calls[0].surveyId, "s");
    const json &p = transport->calls[0].payload;
    EXPECT_EQ(p["answers"], (json{{"zero", 0},
                                  {"spaced", " a "},
                                  {"pick", "morning"},
                                  {"picks", json::array({"a", "b"})}}));
    EXPECT_EQ(p["app_id"], "app");
    EXPECT_EQ(p["platform"], "linux");
    EXPECT_FALSE(p.contains("user_id"));
}

TEST_P(FeedbackStoreTest, AlreadySubmittedCompletesTheSurveyWithoutCredits) {
    configure();
    // Starts from a balance of 4, so that an unwanted change in either direction would show.
    transport->feed = SurveyFeedResponse{{survey("s", SurveyPlacement::all)}, {}, 4};
    await(store->refreshSurveys());
    transport->submission = tl::unexpected(FeedbackAPIError(409, "already_submitted").toError());
    const auto result = await(store->submitSurvey(store->surveys()[0], {}));
    ASSERT_FALSE(result);
    EXPECT_EQ(feedbackAPIError(result.error()), FeedbackAPIError(409, "already_submitted"));
    // The call returns an error, but the survey is treated as done: it leaves the list and its id
    // is kept as completed, so the user is not asked again.
    EXPECT_TRUE(store->surveys().empty());
    EXPECT_TRUE(store->completedSurveyIDs().contains("s"));
    EXPECT_EQ(store->creditBalance(), 4);
    EXPECT_FALSE(store->isSubmitting());
    EXPECT_TRUE(rewards.empty());

    // Any other failure leaves the survey open.
    transport->feed = SurveyFeedResponse{{survey("t", SurveyPlacement::all)}, {}, 4};
    // Forced because the clock has not moved since the last successful fetch.
    await(store->refreshSurveys(true));
    transport->submission = tl::unexpected(FeedbackAPIError(429, "rate_limited").toError());
    await(store->submitSurvey(store->surveys()[0], {}));
    EXPECT_EQ(store->surveys().size(), 1u);
}

TEST_P(FeedbackStoreTest, RewardRaisesTheBalanceAndIsTold) {
    configure();
    // The grant is worth 10 credits and leaves a total of 14; it is the total that the store takes
    // over.
    const CreditReward reward{"g", 10, 14, "sig"};
    transport->submission = SurveySubmissionResult{"r", reward, 14};
    // The survey never came from a feed. An answer needs only the survey itself, not its presence
    // in the store's list.
    await(store->submitSurvey(survey("s", SurveyPlacement::all), {}));
    EXPECT_EQ(store->creditBalance(), 14);
    EXPECT_EQ(rewards, std::vector<CreditReward>{reward});

    // A lower balance in a later answer never lowers it here.
    transport->submission = SurveySubmissionResult{"r2", std::nullopt, 2};
    await(store->submitSurvey(survey("t", SurveyPlacement::all), {}));
    EXPECT_EQ(store->creditBalance(), 14);

    // Kept across a restart.
    reopen();
    EXPECT_EQ(store->creditBalance(), 0); // nothing read before configuration
    configure();
    EXPECT_EQ(store->creditBalance(), 14);
    // Both answered surveys are read back, the one without a reward included.
    EXPECT_EQ(store->completedSurveyIDs(), (QSet<QString>{"s", "t"}));

    // Without a reward callback the answer still completes.
    onReward = false;
    // Needed because the reward callback is chosen when the configuration is built.
    configure();
    transport->submission = SurveySubmissionResult{"r3", reward, 20};
    EXPECT_TRUE(await(store->submitSurvey(survey("u", SurveyPlacement::all), {})));
    // Still one entry, from the first answer: the reward that came with the third was told to
    // nobody.
    EXPECT_EQ(rewards.size(), 1u);
}

TEST_P(FeedbackStoreTest, ConfigureInstallsTheLanguageAndTheCacheOfItsApp) {
    // Written before any configuration, as if left by an earlier run of an app named "other".
    settings->setValue("hqx.fb.done.other", QStringList{"x", "y"});
    settings->setValue("hqx.fb.dismissed.other", QStringList{"z"});
    settings->setValue("hqx.fb.credits.other", 9);
    configure();
    EXPECT_TRUE(FeedbackLocalization::isEnglish());
    // The entries of the other app stay out of sight under the id "app".
    EXPECT_TRUE(store->completedSurveyIDs().isEmpty());
    QSignalSpy balance(store.get(), &FeedbackStore::creditBalanceChanged);
    // Switching the id replaces all three cached values. The balance goes from 0 to 9 and is
    // announced once.
    configure("other");
    EXPECT_EQ(store->completedSurveyIDs(), (QSet<QString>{"x", "y"}));
    EXPECT_EQ(store->dismissedBannerIDs(), (QSet<QString>{"z"}));
    EXPECT_EQ(store->creditBalance(), 9);
    EXPECT_EQ(balance.count(), 1);
    configure("other");
    EXPECT_EQ(balance.count(), 1); // the same value announces nothing
}

TEST_P(FeedbackStoreTest, ScreenshotTakesTheHostsPictureAsJpeg) {
    configure();
    // Fully transparent, with an alpha channel that PNG keeps and JPEG cannot store.
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The callback hands these bytes over at the next capture, so no window is needed.
    screenshot = png;
    const auto attachment = store->captureWindowScreenshotAttachment();
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->mimeType, "image/jpeg");
    EXPECT_EQ(attachment->filename, "app-screen.jpg");
    EXPECT_FALSE(attachment->id.isNull());
    // Decoding strictly as JPEG proves that the PNG was converted and not merely given another
    // type and name. The size stays 64x48, since nothing has to be scaled down.
    const QImage jpeg = QImage::fromData(attachment->data, "JPEG");
    ASSERT_EQ(jpeg.size(), QSize(64, 48));
    // Transparent pixels have colour values of 0 and would turn black if the alpha were just
    // dropped. The bound of 245 instead of 255 allows for the loss in JPEG compression.
    EXPECT_GT(qGray(jpeg.pixel(10, 10)), 245); // transparency laid over white

    // Bytes that cannot be decoded must give no attachment, not one with unusable data.
    screenshot = QByteArray("not a picture");
    EXPECT_FALSE(store->captureWindowScreenshotAttachment());
}
