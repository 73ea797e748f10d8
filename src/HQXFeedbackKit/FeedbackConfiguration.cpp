/*
 * Stores the host's choices and finds the service address in the settings. Any unusable address
 * becomes unsetURL, which isUnset later recognises, so callers handle one "no service" case
 * instead of several kinds of bad input.
 */
#include "HQXFeedbackKit/FeedbackConfiguration.h"

#include "HQXFeedbackKit/FeedbackTexts.h"

#include <QSettings>

#include <algorithm>

namespace hqxfeedbackkit {

// The limit is forced into 0...2 here: 5 becomes 2 and -1 becomes 0. The fields are public, so a
// later assignment is not clamped.
FeedbackConfiguration::FeedbackConfiguration(
    QString appId, QUrl baseURL, std::vector<FeedbackCategoryOption> categories,
    bool showRatingInFeedback, int maxAttachments, std::function<bool()> isEnglish,
    std::function<std::optional<FeedbackUserContext>()> userProvider,
    std::function<FeedbackAppContext()> contextProvider,
    std::function<std::optional<QByteArray>()> screenshotProvider,
    std::function<void(const CreditReward &)> onRewardEarned, FeedbackAppInfo appInfo)
    : appId(std::move(appId)), baseURL(std::move(baseURL)), categories(std::move(categories)),
      showRatingInFeedback(showRatingInFeedback), maxAttachments(std::clamp(maxAttachments, 0, 2)),
      isEnglish(std::move(isEnglish)), userProvider(std::move(userProvider)),
      contextProvider(std::move(contextProvider)),
      screenshotProvider(std::move(screenshotProvider)), onRewardEarned(std::move(onRewardEarned)),
      appInfo(std::move(appInfo)) {}

QUrl FeedbackConfiguration::baseURLFrom(const QSettings &settings, const QString &key) {
    // A missing key gives an empty string and so an invalid URL, which ends in the fallback.
    // StrictMode refuses malformed addresses instead of repairing them.
    const QUrl url(settings.value(key).toString(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return QUrl(unsetURL);
}

bool FeedbackConfiguration::isUnset(const QUrl &base) {
    // Only the host is compared, so a different path or scheme on the built-in host still counts
    // as unset.
    return base.host() == QUrl(unsetURL).host();
}

QString FeedbackConfiguration::notSetText(const QString &file) {
    return kitText("Chưa đặt máy chủ phản hồi. Ghi địa chỉ của nó vào “feedbackURL” trong %@.",
                   {(file.isEmpty() ? QSettings().fileName() : file).toStdString()});
}

const QUrl &FeedbackConfiguration::productionBaseURL() {
    // Kept for the life of the process; a changed setting takes effect only after a restart.
    static const QUrl url = baseURLFrom(QSettings(), productionURLKey);
    return url;
}

const QUrl &FeedbackConfiguration::testBaseURL() {
    static const QUrl url = baseURLFrom(QSettings(), testURLKey);
    return url;
}

} // namespace hqxfeedbackkit
