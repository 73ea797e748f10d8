#pragma once
// Everything the host tells the feedback kit: which application speaks to the feedback service,
// where the service is, what the form offers, and the callbacks through which the kit asks the
// host for the user, the screen and a screenshot.

#include "HQXFeedbackKit/FeedbackCategoryOption.h"
#include "HQXFeedbackKit/FeedbackModels.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QSettings;

namespace hqxfeedbackkit {

struct FeedbackUserContext {
    std::optional<QString> userId; // sent as user_id only when present and not empty
    std::optional<QString> email;  // never sent
    std::optional<QString> displayName;

    bool operator==(const FeedbackUserContext &) const = default;
};

struct FeedbackAppContext {
    std::optional<QString> screen;
    std::map<QString, QString> metadata;

    bool operator==(const FeedbackAppContext &) const = default;
};

// The host's version and build as it reports them to the service; absent values are sent as
// "0.0.0" and "1".
struct FeedbackAppInfo {
    std::optional<QString> version;
    std::optional<QString> build;

    bool operator==(const FeedbackAppInfo &) const = default;
};

struct FeedbackConfiguration {
    // Settings naming the service; an address that is not a valid http(s) URL is ignored.
    static inline const QString productionURLKey = QStringLiteral("feedbackURL");
    static inline const QString testURLKey = QStringLiteral("feedbackTestURL");
    // No feedback service is deployed yet: the default never resolves and the transport sends
    // nothing to it, so nothing leaves the machine until a setting names a real service.
    static inline const QString unsetURL = QStringLiteral("https://feedback.quenwick.invalid/");

    FeedbackConfiguration(QString appId, QUrl baseURL,
                          std::vector<FeedbackCategoryOption> categories, bool showRatingInFeedback,
                          int maxAttachments, std::function<bool()> isEnglish,
                          std::function<std::optional<FeedbackUserContext>()> userProvider,
                          std::function<FeedbackAppContext()> contextProvider,
                          std::function<std::optional<QByteArray>()> screenshotProvider = {},
                          std::function<void(const CreditReward &)> onRewardEarned = {},
                          FeedbackAppInfo appInfo = {});

    QString appId;
    QUrl baseURL;
    std::vector<FeedbackCategoryOption> categories;
    bool showRatingInFeedback = false;
    int maxAttachments = 0;                                           // within 0...2
    std::function<bool()> isEnglish;                                  // any thread
    std::function<std::optional<FeedbackUserContext>()> userProvider; // main thread
    std::function<FeedbackAppContext()> contextProvider;              // main thread
    std::function<std::optional<QByteArray>()> screenshotProvider;    // may be empty
    std::function<void(const CreditReward &)> onRewardEarned;         // may be empty
    FeedbackAppInfo appInfo;

    // Read once from the application's settings on first use.
    static const QUrl &productionBaseURL();
    static const QUrl &testBaseURL();
    // Always the production service.
    static const QUrl &defaultBaseURL() { return productionBaseURL(); }

    // The value of `key` when it is a valid http(s) address, else `unsetURL`.
    static QUrl baseURLFrom(const QSettings &settings, const QString &key);
    // Whether `base` is the built-in address: no feedback service has been set.
    static bool isUnset(const QUrl &base);
    // Says that no feedback service is set and where to set one: "feedbackURL" in `file`, by
    // default the application's settings file.
    static QString notSetText(const QString &file = {});
};

} // namespace hqxfeedbackkit
