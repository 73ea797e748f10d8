/*
 * Checks the plain values the feedback kit works from: the attachment limit, the equality of
 * contexts, the service address read from settings, and the text of its errors. No request is
 * sent, and the addresses are written to a temporary ini file, so the user's settings are not
 * touched. Error texts follow the current language, which is shared state: the last test switches
 * it back and forth and leaves Vietnamese set for whatever runs next.
 */
#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXFeedbackKit/FeedbackAPIError.h"

#include "Localization/Localization.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;

namespace {

// The callbacks return false, no user and an empty context, so the attachment count is the one
// value that differs between configurations.
FeedbackConfiguration withAttachments(int n) {
    return FeedbackConfiguration(
        "app", QUrl("https://feedback.example/"), FeedbackCategoryOption::defaults(), true, n,
        [] { return false; }, [] { return std::optional<FeedbackUserContext>(); },
        [] { return FeedbackAppContext{}; });
}

} // namespace

TEST(FeedbackConfiguration, ClampsAttachments) {
    // The held value stays within 0 to 2: 5 comes down to 2, -1 goes up to 0, and values already
    // in range pass unchanged.
    for (auto [given, held] : {std::pair{5, 2}, {-1, 0}, {1, 1}, {0, 0}, {2, 2}}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(withAttachments(given).maxAttachments, held);
    }
}

TEST(FeedbackConfiguration, ContextsCompareEveryField) {
    // The two differ in the last field alone, which a comparison that stops early would miss.
    EXPECT_NE((FeedbackUserContext{"u", "e", "A"}), (FeedbackUserContext{"u", "e", "B"}));
    EXPECT_EQ(FeedbackUserContext{}, FeedbackUserContext{});
    FeedbackAppContext a{"home", {}}, b{"home", {}};
    // The same two entries go in in opposite orders, so equality must depend on the content and
    // not on insertion order.
    a.metadata.emplace("theme", "dark");
    a.metadata.emplace("signedIn", "yes");
    b.metadata.emplace("signedIn", "yes");
    b.metadata.emplace("theme", "dark");
    EXPECT_EQ(a, b);
    // The metadata is equal here; a missing screen name against "home" must be enough to tell them
    // apart.
    EXPECT_NE(a, (FeedbackAppContext{std::nullopt, b.metadata}));
}

TEST(FeedbackConfiguration, AddressComesFromSettingsWhenItIsHttp) {
    QTemporaryDir tmp;
    QSettings settings(tmp.filePath("s.ini"), QSettings::IniFormat);
    const QUrl unset(FeedbackConfiguration::unsetURL);
    const std::pair<QString, QUrl> cases[] = {
        {"", unset},
        {"ftp://feedback.example/", unset},
        {"not an address", unset},
        {"https:///nohost", unset},
        {"http://127.0.0.1:8080/fb", QUrl("http://127.0.0.1:8080/fb")},
        {"https://feedback.example/", QUrl("https://feedback.example/")},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        settings.setValue(FeedbackConfiguration::productionURLKey, value);
        EXPECT_EQ(
            FeedbackConfiguration::baseURLFrom(settings, FeedbackConfiguration::productionURLKey),
            expected);
    }
    // The production key still holds the last address of the loop, so reading the new one shows
    // that the two keys are kept apart.
    settings.setValue(FeedbackConfiguration::testURLKey, "https://feedback-test.example/");
    EXPECT_EQ(FeedbackConfiguration::baseURLFrom(settings, FeedbackConfiguration::testURLKey),
              QUrl("https://feedback-test.example/"));
    EXPECT_EQ(FeedbackConfiguration::defaultBaseURL(), FeedbackConfiguration::productionBaseURL());
}

TEST(FeedbackAPIError, DescriptionsByCodeInBothLanguages) {
    struct Case {
        const char *code;
        const char *vi;
        const char *en;
    };
    const Case cases[] = {
        {"network", "Không kết nối được tới máy chủ phản hồi.",
         "Could not reach the feedback server."},
        {"already_submitted", "Bạn đã hoàn thành khảo sát này rồi.",
         "You have already completed this survey."},
        {"rate_limited", "Bạn gửi hơi nhanh, vui lòng thử lại sau ít phút.",
         "You are sending too quickly. Please try again in a few minutes."},
        {"invalid_email", "Địa chỉ email liên hệ chưa hợp lệ.",
         "The contact e-mail address is not valid."},
        {"http_500", "Gửi không thành công (http_500).", "Sending failed (http_500)."},
        {"not_configured", "Gửi không thành công (not_configured).",
         "Sending failed (not_configured)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Known codes have their own sentence; others, such as http_500, get a general one with
        // the code in brackets.
        const FeedbackAPIError e(500, c.code);
        l10n::setLanguage("vi");
        EXPECT_EQ(e.description(), QString::fromUtf8(c.vi));
        l10n::setLanguage("en");
        // The same object now answers in English, so the text is looked up on request and not
        // stored when the error is made.
        EXPECT_EQ(e.description(), QString::fromUtf8(c.en));
        // The status plays no part.
        EXPECT_EQ(FeedbackAPIError(0, c.code).description(), e.description());
    }
    l10n::setLanguage("vi");

    // The trip through the general error type must lose neither the status nor the code, or the
    // caller could not tell a rate limit from another network failure.
    const foundation::Error error = FeedbackAPIError(429, "rate_limited").toError();
    EXPECT_EQ(error.kind, foundation::ErrorKind::Network);
    EXPECT_EQ(feedbackAPIError(error), FeedbackAPIError(429, "rate_limited"));
    EXPECT_EQ(describe(error), "Bạn gửi hơi nhanh, vui lòng thử lại sau ít phút.");
    // An error that did not start as a service error is described by its own text, unchanged.
    EXPECT_EQ(describe(foundation::Error{foundation::ErrorKind::Invalid, "surveys: missing", {}}),
              "surveys: missing");
    EXPECT_EQ(FeedbackAPIError::network(), FeedbackAPIError(0, "network"));
}
