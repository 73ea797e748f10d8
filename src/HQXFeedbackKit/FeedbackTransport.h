#pragma once
// How the feedback store reaches the feedback service: five asynchronous operations, each taking
// the service's base address first. Results come as a QFuture of a Result; a failure of the
// service is a FeedbackAPIError in the error's detail, a response that does not read as its
// record is an Invalid error naming the member.

#include "Foundation/Result.h"
#include "HQXFeedbackKit/FeedbackModels.h"

#include <QFuture>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>

namespace hqxfeedbackkit {

using FeedbackQuery = std::map<QString, QString>;

class FeedbackTransport {
public:
    virtual ~FeedbackTransport() = default;

    // POST v1/feedback, 201.
    virtual QFuture<foundation::Result<FeedbackReceipt>>
    submitFeedback(const QUrl &baseURL, const nlohmann::json &payload) = 0;
    // GET v1/surveys with the query sorted by name, 200.
    virtual QFuture<foundation::Result<SurveyFeedResponse>>
    fetchSurveys(const QUrl &baseURL, const FeedbackQuery &query) = 0;
    // POST v1/surveys/<id>/responses, 201.
    virtual QFuture<foundation::Result<SurveySubmissionResult>>
    submitSurveyResponse(const QUrl &baseURL, const QString &surveyId,
                         const nlohmann::json &payload) = 0;
    // GET v1/credits with the query sorted by name, 200.
    virtual QFuture<foundation::Result<CreditSummary>> fetchCredits(const QUrl &baseURL,
                                                                    const FeedbackQuery &query) = 0;
    // POST v1/credits/link, 200: the balance after linking (0 when the answer has none).
    virtual QFuture<foundation::Result<std::int64_t>>
    linkCredits(const QUrl &baseURL, const nlohmann::json &payload) = 0;
};

} // namespace hqxfeedbackkit
