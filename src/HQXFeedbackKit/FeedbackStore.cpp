/*
 * Holds the survey, credit and submission state that the kit's screens observe, and keeps it in
 * step with the service and a local cache. A configuration must be set first, as without one
 * refreshes end at once and submissions fail at once. Each request gathers its context, builds a
 * query or body, and goes out through the transport; the reply is handled in a continuation bound
 * to this object. Replies change state through setters that signal only real changes, and changes
 * to the completed, dismissed or credit values are then saved under the app id.
 */
#include "HQXFeedbackKit/FeedbackStore.h"

#include "HQXFeedbackKit/FeedbackAPIError.h"
#include "HQXFeedbackKit/FeedbackDiagnosticsCollector.h"
#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackScreenshots.h"
#include "HQXFeedbackKit/HTTPFeedbackTransport.h"

#include <QNetworkAccessManager>
#include <QPromise>
#include <QSettings>
#include <QUuid>

#include <algorithm>

namespace hqxfeedbackkit {

namespace {

using foundation::Result;

// Gives a future that is already finished, so callers attach continuations the same way as for a
// real request. The result must be added between start and finish, because a finished promise
// ignores further results.
template <class T> QFuture<Result<T>> failedAtOnce(FeedbackAPIError error) {
    QPromise<Result<T>> promise;
    promise.start();
    promise.addResult(tl::unexpected(error.toError()));
    promise.finish();
    return promise.future();
}

FeedbackAPIError notConfigured() {
    return {0, QStringLiteral("not_configured")};
}

// A QSet iterates in no fixed order; sorting makes equal sets produce the same stored list.
QStringList sortedList(const QSet<QString> &set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

QSet<QString> setOf(const QStringList &list) {
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

// Settings may be null; the state then lives in memory only, because loading and saving both
// return early.
FeedbackStore::FeedbackStore(std::shared_ptr<FeedbackTransport> transport, QSettings *defaults,
                             Clock clock, QObject *parent)
    : QObject(parent), transport_(std::move(transport)), defaults_(defaults),
      clock_(std::move(clock)) {}

FeedbackStore::~FeedbackStore() = default;

FeedbackStore &FeedbackStore::shared() {
    // Process-wide and never freed, like the application object's own services.
    static auto *session = new QNetworkAccessManager();
    // A default QSettings takes its organisation and application names from QCoreApplication when
    // constructed, so these must be set before the first call. The network manager likewise
    // belongs to the thread that makes that call.
    static auto *settings = new QSettings();
    static auto *store =
        new FeedbackStore(std::make_shared<HTTPFeedbackTransport>(session), settings);
    return *store;
}

void FeedbackStore::configure(FeedbackConfiguration configuration,
                              std::shared_ptr<FeedbackTransport> transport) {
    // A null transport keeps the one already in use.
    if (transport)
        transport_ = std::move(transport);
    FeedbackLocalization::setIsEnglishProvider(configuration.isEnglish);
    // The id is copied out first because the configuration is moved from on the next line, and the
    // cache load still needs it.
    const QString appId = configuration.appId;
    configuration_ = std::move(configuration);
    emit configurationChanged();
    loadLocalCache(appId);
}

// The caller must have checked configuration_, which is dereferenced here without a test. The user
// provider is asked anew for each request, so a sign-in or sign-out shows in the next one.
RequestContext FeedbackStore::requestContext(const FeedbackAppContext &appContext) const {
    const FeedbackConfiguration &c = *configuration_;
    RequestContext context;
    context.diagnostics = FeedbackDiagnosticsCollector::collect(c.appId, appContext, c.appInfo);
    context.userId = userIdOf(c.userProvider ? c.userProvider() : std::nullopt);
    context.deviceId = FeedbackDiagnosticsCollector::stableDeviceID(c.appId);
    return context;
}

// Runs up to two requests in sequence: a credit link when the user differs from the last one
// linked, then the survey feed. The returned future finishes after the feed has been handled and
// carries no outcome; a failure is found in lastSurveySyncError_.
QFuture<void> FeedbackStore::refreshSurveys(bool force) {
    if (!configuration_)
        return QtFuture::makeReadyFuture();
    // The interval counts from the last successful feed, so a failed refresh does not hold back
    // the next attempt.
    if (!force && lastRefreshAt_ && clock_() - *lastRefreshAt_ < refreshInterval)
        return QtFuture::makeReadyFuture();
    setIsLoadingSurveys(true);

    const FeedbackConfiguration &c = *configuration_;
    const RequestContext context =
        requestContext(c.contextProvider ? c.contextProvider() : FeedbackAppContext{});
    // The query, address and transport are copied into locals because the continuations run later,
    // when configure may have replaced the members.
    const FeedbackQuery query = surveyQuery(c.appId, context);
    const QUrl base = c.baseURL;
    auto transport = transport_;
    // The promise is shared because QPromise can only be moved, while the fetch lambda that holds
    // it is copied into the link continuation.
    auto done = std::make_shared<QPromise<void>>();
    done->start();

    auto fetch = [this, transport, base, query, done] {
        transport->fetchSurveys(base, query)
            .then(this, [this, done](const Result<SurveyFeedResponse> &feed) {
                if (feed) {
                    // The service's list is added to the local one and never removes from it:
                    // local {a} and feed {b} give {a, b}. A survey finished here therefore stays
                    // hidden even if the feed does not yet list it as completed.
                    QSet<QString> completed = completedSurveyIDs_;
                    completed.unite(setOf(feed->completedSurveyIDs));
                    setCompletedSurveyIDs(completed);
                    setSurveys(withoutCompleted(feed->surveys, completed));
                    // The feed can raise the balance but not lower it: holding 30, a feed of 20
                    // leaves 30 and one of 50 gives 50. refreshCredits is the path that can bring
                    // it down.
                    setCreditBalance(std::max(creditBalance_, feed->creditBalance));
                    setLastSurveySyncError(std::nullopt);
                    lastRefreshAt_ = clock_();
                    if (configuration_)
                        saveLocalCache(configuration_->appId);
                } else {
                    // On failure the surveys, completed ids and balance stay as they were, so the
                    // screens keep what they had.
                    setLastSurveySyncError(describe(feed.error()));
                }
                // The loading flag drops before the promise finishes, so whoever waits on the
                // future finds the state settled.
                setIsLoadingSurveys(false);
                done->finish();
            });
    };

    // Credits earned on this device go to a user the first time this run sees them; the link's
    // outcome does not matter to the feed.
    if (context.userId && context.userId != lastLinkedUserId_) {
        const QString userId = *context.userId;
        // The feed request starts inside this continuation, so it goes out only once the link has
        // been answered, whether with success or an error.
        transport->linkCredits(base, creditLinkBody(c.appId, context.deviceId, userId))
            .then(this, [this, userId, fetch](const Result<std::int64_t> &) {
                // Recording the id lets later refreshes for the same user go straight to the feed.
                setLastLinkedUserId(userId);
                fetch();
            });
    } else {
        fetch();
    }
    return done->future();
}

// Neither the refresh interval nor the loading flag applies here. A failed request changes nothing
// and reports nothing.
QFuture<void> FeedbackStore::refreshCredits() {
    if (!configuration_)
        return QtFuture::makeReadyFuture();
    const FeedbackConfiguration &c = *configuration_;
    const auto userId = userIdOf(c.userProvider ? c.userProvider() : std::nullopt);
    const QString deviceId = FeedbackDiagnosticsCollector::stableDeviceID(c.appId);
    return transport_->fetchCredits(c.baseURL, creditQuery(c.appId, deviceId, userId))
        .then(this, [this](const Result<CreditSummary> &summary) {
            if (!summary)
                return;
            // The summary's balance replaces the local one even when lower. The grants are held in
            // memory only, as the cache stores just the balance.
            setCreditBalance(summary->balance);
            setCreditGrants(summary->grants);
            if (configuration_)
                saveLocalCache(configuration_->appId);
        });
}

std::optional<Survey> FeedbackStore::primaryBannerSurvey(SurveyPlacement placement) const {
    return hqxfeedbackkit::primaryBannerSurvey(surveys_, completedSurveyIDs_, dismissedBannerIDs_,
                                               placement);
}

// The survey stays in surveys_; only the choice of a banner passes over it. Dismissing the same id
// twice emits no second signal.
void FeedbackStore::dismissBanner(const QString &surveyId) {
    QSet<QString> dismissed = dismissedBannerIDs_;
    dismissed.insert(surveyId);
    setDismissedBannerIDs(std::move(dismissed));
    if (configuration_)
        saveLocalCache(configuration_->appId);
}

QFuture<Result<FeedbackReceipt>> FeedbackStore::submitFeedback(
    const QString &category, const QString &message, std::optional<std::int64_t> rating,
    std::optional<QString> contactEmail, bool includeDiagnostics,
    std::vector<FeedbackAttachment> attachments, const std::map<QString, QString> &extraContext) {
    if (!configuration_)
        return failedAtOnce<FeedbackReceipt>(notConfigured());
    setIsSubmitting(true);
    const FeedbackConfiguration &c = *configuration_;
    FeedbackAppContext appContext = c.contextProvider ? c.contextProvider() : FeedbackAppContext{};
    // Entries from the caller override the provider's on the same key. The merge must come before
    // requestContext, which hands the metadata to the diagnostics collector.
    appContext.metadata = mergedMetadata(std::move(appContext.metadata), extraContext);
    const RequestContext context = requestContext(appContext);
    const FeedbackDraft draft{category,
                              message,
                              rating,
                              std::move(contactEmail),
                              includeDiagnostics,
                              std::move(attachments)};
    return transport_
        ->submitFeedback(c.baseURL, feedbackPayload(c.appId, context, draft, c.maxAttachments))
        .then(this, [this](Result<FeedbackReceipt> receipt) {
            // The flag is cleared on success and failure alike, and the result is passed on
            // unchanged to the caller.
            setIsSubmitting(false);
            return receipt;
        });
}

QFuture<Result<SurveySubmissionResult>>
FeedbackStore::submitSurvey(const Survey &survey,
                            const std::map<QString, SurveyAnswerValue> &answers) {
    if (!configuration_)
        return failedAtOnce<SurveySubmissionResult>(notConfigured());
    setIsSubmitting(true);
    const FeedbackConfiguration &c = *configuration_;
    const RequestContext context =
        requestContext(c.contextProvider ? c.contextProvider() : FeedbackAppContext{});
    // The id is copied because survey is a reference that may be gone when the reply arrives.
    const QString surveyId = survey.id;
    return transport_
        ->submitSurveyResponse(c.baseURL, surveyId, surveyAnswersPayload(c.appId, context, answers))
        .then(this, [this, surveyId](Result<SurveySubmissionResult> result) {
            if (result) {
                // Completion is recorded before the reward callback runs, so the callback already
                // sees the survey removed and the balance updated.
                markCompleted(surveyId, result->creditBalance);
                if (result->reward && configuration_ && configuration_->onRewardEarned)
                    configuration_->onRewardEarned(*result->reward);
            } else if (const auto e = feedbackAPIError(result.error());
                       e && e->code == QLatin1String("already_submitted")) {
                // The service already has an answer, so the survey is retired here too. Passing
                // the current balance leaves the credits unchanged, and the caller still receives
                // the error.
                markCompleted(surveyId, creditBalance_);
            }
            setIsSubmitting(false);
            return result;
        });
}

std::optional<FeedbackAttachment> FeedbackStore::captureWindowScreenshotAttachment() {
    if (!configuration_)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    if (configuration_->screenshotProvider)
        bytes = configuration_->screenshotProvider();
    // The window capture steps in when there is no provider and also when the provider returns
    // nothing or empty bytes.
    if (!bytes || bytes->isEmpty())
        bytes = FeedbackDiagnosticsCollector::captureCurrentAppWindowJPEG();
    if (!bytes)
        return std::nullopt;
    // Both sources are decoded and compressed again, which enforces the size limit and makes the
    // image/jpeg label true whatever format the provider returned. Bytes that cannot be decoded or
    // made to fit give no attachment.
    auto jpeg = FeedbackDiagnosticsCollector::normalizeImageData(*bytes, screenshotMaxBytes);
    if (!jpeg)
        return std::nullopt;
    return FeedbackAttachment{QUuid::createUuid(), QStringLiteral("image/jpeg"), std::move(*jpeg),
                              QStringLiteral("app-screen.jpg")};
}

// Applies a finished survey locally without waiting for another feed. The larger balance is kept:
// with 50 held, a reply of 40 leaves 50 and one of 70 gives 70.
void FeedbackStore::markCompleted(const QString &surveyId, std::int64_t newBalance) {
    QSet<QString> completed = completedSurveyIDs_;
    completed.insert(surveyId);
    setCompletedSurveyIDs(std::move(completed));
    std::vector<Survey> rest = surveys_;
    std::erase_if(rest, [&](const Survey &s) { return s.id == surveyId; });
    setSurveys(std::move(rest));
    setCreditBalance(std::max(creditBalance_, newBalance));
    if (configuration_)
        saveLocalCache(configuration_->appId);
}

// Replaces the current values instead of merging with them. An app id with nothing stored reads as
// two empty sets and a balance of 0, so one app's values do not carry over to another.
void FeedbackStore::loadLocalCache(const QString &appId) {
    if (!defaults_)
        return;
    setCompletedSurveyIDs(setOf(defaults_->value(doneKeyPrefix + appId).toStringList()));
    setDismissedBannerIDs(setOf(defaults_->value(dismissedKeyPrefix + appId).toStringList()));
    setCreditBalance(defaults_->value(creditsKeyPrefix + appId, 0).toLongLong());
}

void FeedbackStore::saveLocalCache(const QString &appId) {
    if (!defaults_)
        return;
    defaults_->setValue(doneKeyPrefix + appId, sortedList(completedSurveyIDs_));
    defaults_->setValue(dismissedKeyPrefix + appId, sortedList(dismissedBannerIDs_));
    // The cast to qint64 picks a single QVariant constructor; where std::int64_t is long, the
    // conversion would be ambiguous.
    defaults_->setValue(creditsKeyPrefix + appId, qint64(creditBalance_));
    // sync writes at once and brings status up to date, so the check below covers this save. A
    // failure is only logged, and the values in memory stay in force.
    defaults_->sync();
    if (defaults_->status() != QSettings::NoError)
        qWarning("FeedbackStore: cannot write the survey cache (%d)", int(defaults_->status()));
}

// The setters share one pattern: an equal value returns silently, and otherwise the member is
// assigned before the signal, so a slot reading it gets the new value. Here the comparison covers
// each survey's content and order, so a reordered feed counts as a change.
void FeedbackStore::setSurveys(std::vector<Survey> value) {
    if (value == surveys_)
        return;
    surveys_ = std::move(value);
    emit surveysChanged();
}

void FeedbackStore::setCompletedSurveyIDs(QSet<QString> value) {
    if (value == completedSurveyIDs_)
        return;
    completedSurveyIDs_ = std::move(value);
    emit completedSurveyIDsChanged();
}

void FeedbackStore::setDismissedBannerIDs(QSet<QString> value) {
    if (value == dismissedBannerIDs_)
        return;
    dismissedBannerIDs_ = std::move(value);
    emit dismissedBannerIDsChanged();
}

void FeedbackStore::setCreditBalance(std::int64_t value) {
    if (value == creditBalance_)
        return;
    creditBalance_ = value;
    emit creditBalanceChanged();
}

void FeedbackStore::setCreditGrants(std::vector<CreditGrantRecord> value) {
    if (value == creditGrants_)
        return;
    creditGrants_ = std::move(value);
    emit creditGrantsChanged();
}

void FeedbackStore::setIsLoadingSurveys(bool value) {
    if (value == isLoadingSurveys_)
        return;
    isLoadingSurveys_ = value;
    emit isLoadingSurveysChanged();
}

void FeedbackStore::setIsSubmitting(bool value) {
    if (value == isSubmitting_)
        return;
    isSubmitting_ = value;
    emit isSubmittingChanged();
}

// The same error text twice in a row signals once, and clearing an error that is already absent
// signals nothing.
void FeedbackStore::setLastSurveySyncError(std::optional<QString> value) {
    if (value == lastSurveySyncError_)
        return;
    lastSurveySyncError_ = std::move(value);
    emit lastSurveySyncErrorChanged();
}

void FeedbackStore::setLastLinkedUserId(std::optional<QString> value) {
    if (value == lastLinkedUserId_)
        return;
    lastLinkedUserId_ = std::move(value);
    emit lastLinkedUserIdChanged();
}

} // namespace hqxfeedbackkit
