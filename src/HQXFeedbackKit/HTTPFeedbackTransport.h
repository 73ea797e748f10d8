#pragma once
// The feedback service over HTTP(S) with JSON bodies, on a QNetworkAccessManager. No credentials,
// no retry; the only header set is "content-type: application/json", on requests with a body.
// A request idle for the time-out fails with `network`, as does any failed transfer.
//
// Addresses under the reserved ".invalid" domain (the unset default among them) never resolve:
// calls to them fail at once with `network`, before any name lookup.
//
// Replies are handled on the thread of `session`; the futures finish there.

#include "HQXFeedbackKit/FeedbackAPIError.h"
#include "HQXFeedbackKit/FeedbackTransport.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace hqxfeedbackkit {

class HTTPFeedbackTransport : public FeedbackTransport {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{20'000};
    // The largest reply taken (a survey feed with its questions is the largest): a longer one is
    // abandoned as soon as it passes the cap and fails with {status, "response_too_large"}.
    static constexpr qint64 kMaxReplyBytes = qint64(4) << 20;

    explicit HTTPFeedbackTransport(QNetworkAccessManager *session,
                                   std::chrono::milliseconds timeout = defaultTimeout);

    QFuture<foundation::Result<FeedbackReceipt>>
    submitFeedback(const QUrl &baseURL, const nlohmann::json &payload) override;
    QFuture<foundation::Result<SurveyFeedResponse>>
    fetchSurveys(const QUrl &baseURL, const FeedbackQuery &query) override;
    QFuture<foundation::Result<SurveySubmissionResult>>
    submitSurveyResponse(const QUrl &baseURL, const QString &surveyId,
                         const nlohmann::json &payload) override;
    QFuture<foundation::Result<CreditSummary>> fetchCredits(const QUrl &baseURL,
                                                            const FeedbackQuery &query) override;
    QFuture<foundation::Result<std::int64_t>> linkCredits(const QUrl &baseURL,
                                                          const nlohmann::json &payload) override;

    // base + "/" + each segment percent-encoded as one path segment (a trailing slash of the base
    // adds no empty segment), with the query items sorted by name.
    static QUrl endpoint(const QUrl &base, const QStringList &segments,
                         const FeedbackQuery &query = {});

    // Whether a survey id can stand as one path segment. Every segment is percent-encoded ("/",
    // "?", "#", "%" included; a UUID stands unchanged), but "", "." and ".." cannot stand: an
    // encoded dot is the same URL as a dot, which a server resolves as a step up. Such an id
    // fails at once with code "invalid_survey_id" and nothing is sent.
    static bool standsAsSegment(const QString &id);

    // The balance of a link answer: its integer "balance", else 0.
    static std::int64_t linkBalance(const QByteArray &body);

    // The error of a failed answer: the body's string "error", else "http_<status>".
    static FeedbackAPIError errorFor(int status, const QByteArray &body);

private:
    template <class T, class Decode>
    QFuture<foundation::Result<T>> call(const QByteArray &method, const QUrl &url,
                                        const nlohmann::json *body, int success, Decode decode);

    QNetworkAccessManager *session_;
    std::chrono::milliseconds timeout_;
};

} // namespace hqxfeedbackkit
