#pragma once
// The feedback kit's one stateful object, living on the main thread: the installed
// configuration, the survey feed, completed and dismissed surveys, the credit balance and
// history, and the busy flags. Every kit view reads it and calls it.
//
// Completed and dismissed ids and the balance survive restarts in QSettings under
// "hqx.fb.done.", "hqx.fb.dismissed." and "hqx.fb.credits." followed by the appId. Credits are
// shown only; nothing is unlocked by them. Results of the transport are applied on the store's
// thread; setters announce a change only when the value differs.

#include "Foundation/Result.h"
#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXFeedbackKit/FeedbackModels.h"
#include "HQXFeedbackKit/FeedbackRequests.h"
#include "HQXFeedbackKit/FeedbackTransport.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace hqxfeedbackkit {

class FeedbackStore : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // An unforced survey refresh within this long of the last successful one does nothing.
    static constexpr std::chrono::seconds refreshInterval{60};
    // Window screenshots are squeezed under this many bytes.
    static constexpr qsizetype screenshotMaxBytes = 420'000;

    static inline const QString doneKeyPrefix = QStringLiteral("hqx.fb.done.");
    static inline const QString dismissedKeyPrefix = QStringLiteral("hqx.fb.dismissed.");
    static inline const QString creditsKeyPrefix = QStringLiteral("hqx.fb.credits.");

    // Reads nothing from `defaults` until configured.
    FeedbackStore(std::shared_ptr<FeedbackTransport> transport, QSettings *defaults,
                  Clock clock = &std::chrono::steady_clock::now, QObject *parent = nullptr);
    ~FeedbackStore() override;

    // The process-wide store: the HTTP transport and the application's default settings.
    // Main thread only.
    static FeedbackStore &shared();

    const std::optional<FeedbackConfiguration> &configuration() const { return configuration_; }
    const std::vector<Survey> &surveys() const { return surveys_; }
    const QSet<QString> &completedSurveyIDs() const { return completedSurveyIDs_; }
    const QSet<QString> &dismissedBannerIDs() const { return dismissedBannerIDs_; }
    std::int64_t creditBalance() const { return creditBalance_; }
    const std::vector<CreditGrantRecord> &creditGrants() const { return creditGrants_; }
    bool isLoadingSurveys() const { return isLoadingSurveys_; }
    bool isSubmitting() const { return isSubmitting_; }
    const std::optional<QString> &lastSurveySyncError() const { return lastSurveySyncError_; }
    const std::optional<QString> &lastLinkedUserId() const { return lastLinkedUserId_; }

    // Installs the configuration (and the transport when one is given), makes its isEnglish the
    // kit's language switch and loads the cache of its appId.
    void configure(FeedbackConfiguration configuration,
                   std::shared_ptr<FeedbackTransport> transport = nullptr);

    // Fetches the survey feed, linking credits to a newly seen user first. The future finishes
    // once the result is applied; failures go to lastSurveySyncError.
    QFuture<void> refreshSurveys(bool force = false);
    // Fetches balance and history; failures are ignored.
    QFuture<void> refreshCredits();

    std::optional<Survey> primaryBannerSurvey(SurveyPlacement placement) const;
    void dismissBanner(const QString &surveyId);

    QFuture<foundation::Result<FeedbackReceipt>>
    submitFeedback(const QString &category, const QString &message,
                   std::optional<std::int64_t> rating, std::optional<QString> contactEmail,
                   bool includeDiagnostics, std::vector<FeedbackAttachment> attachments,
                   const std::map<QString, QString> &extraContext);

    // On success, or when the service says "already_submitted", the survey counts as completed.
    QFuture<foundation::Result<SurveySubmissionResult>>
    submitSurvey(const Survey &survey, const std::map<QString, SurveyAnswerValue> &answers);

    // A JPEG of the program's window (the host's screenshot, else the kit's own capture) within
    // screenshotMaxBytes, named "app-screen.jpg".
    std::optional<FeedbackAttachment> captureWindowScreenshotAttachment();

signals:
    void configurationChanged();
    void surveysChanged();
    void completedSurveyIDsChanged();
    void dismissedBannerIDsChanged();
    void creditBalanceChanged();
    void creditGrantsChanged();
    void isLoadingSurveysChanged();
    void isSubmittingChanged();
    void lastSurveySyncErrorChanged();
    void lastLinkedUserIdChanged();

private:
    RequestContext requestContext(const FeedbackAppContext &appContext) const;
    void markCompleted(const QString &surveyId, std::int64_t newBalance);
    void loadLocalCache(const QString &appId);
    void saveLocalCache(const QString &appId);

    void setSurveys(std::vector<Survey> value);
    void setCompletedSurveyIDs(QSet<QString> value);
    void setDismissedBannerIDs(QSet<QString> value);
    void setCreditBalance(std::int64_t value);
    void setCreditGrants(std::vector<CreditGrantRecord> value);
    void setIsLoadingSurveys(bool value);
    void setIsSubmitting(bool value);
    void setLastSurveySyncError(std::optional<QString> value);
    void setLastLinkedUserId(std::optional<QString> value);

    std::optional<FeedbackConfiguration> configuration_;
    std::vector<Survey> surveys_;
    QSet<QString> completedSurveyIDs_;
    QSet<QString> dismissedBannerIDs_;
    std::int64_t creditBalance_ = 0;
    std::vector<CreditGrantRecord> creditGrants_;
    bool isLoadingSurveys_ = false;
    bool isSubmitting_ = false;
    std::optional<QString> lastSurveySyncError_;
    std::optional<QString> lastLinkedUserId_;

    std::shared_ptr<FeedbackTransport> transport_;
    QSettings *defaults_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> lastRefreshAt_;
};

} // namespace hqxfeedbackkit
