// A feedback transport for store tests: records each call and answers with the value set for
// it, at once or one event-loop turn later.
#pragma once

#include "HQXFeedbackKit/FeedbackAPIError.h"
#include "HQXFeedbackKit/FeedbackTransport.h"

#include <QPromise>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace feedbacktest {

using foundation::Result;
using namespace hqxfeedbackkit;

// An override records its call before it reads the answer, so a test can inspect the calls while a
// later answer is still pending.
class FakeFeedbackTransport : public FeedbackTransport {
public:
    // A field the operation does not take stays at its default: the two fetches leave the payload
    // null, and surveyId is filled for "answer" alone.
    struct Call {
        std::string operation; // "feedback", "surveys", "answer", "credits", "link"
        QUrl base;
        FeedbackQuery query;
        nlohmann::json payload;
        QString surveyId;
    };

    // Read at the moment of a call, so switching it affects the calls that follow and not an
    // answer already on its way.
    bool later = false;
    std::vector<Call> calls;

    // These are copied when the call is made; changing one afterwards alters the next answer, not
    // a pending one.
    Result<FeedbackReceipt> receipt = FeedbackReceipt{"fb-1", "received", 1, 0};
    Result<SurveyFeedResponse> feed = SurveyFeedResponse{};
    Result<SurveySubmissionResult> submission = SurveySubmissionResult{"r-1", std::nullopt, 0};
    Result<CreditSummary> credits = CreditSummary{};
    Result<std::int64_t> link = std::int64_t(0);

    // Names come in call order with duplicates kept, so a test can compare the whole sequence at
    // once.
    std::vector<std::string> operations() const {
        std::vector<std::string> out;
        for (const auto &c : calls)
            out.push_back(c.operation);
        return out;
    }

    QFuture<Result<FeedbackReceipt>> submitFeedback(const QUrl &base,
                                                    const nlohmann::json &payload) override {
        calls.push_back({"feedback", base, {}, payload, {}});
        return answer(receipt);
    }
    QFuture<Result<SurveyFeedResponse>> fetchSurveys(const QUrl &base,
                                                     const FeedbackQuery &query) override {
        calls.push_back({"surveys", base, query, {}, {}});
        return answer(feed);
    }
    QFuture<Result<SurveySubmissionResult>>
    submitSurveyResponse(const QUrl &base, const QString &surveyId,
                         const nlohmann::json &payload) override {
        calls.push_back({"answer", base, {}, payload, surveyId});
        return answer(submission);
    }
    QFuture<Result<CreditSummary>> fetchCredits(const QUrl &base,
                                                const FeedbackQuery &query) override {
        calls.push_back({"credits", base, query, {}, {}});
        return answer(credits);
    }
    QFuture<Result<std::int64_t>> linkCredits(const QUrl &base,
                                              const nlohmann::json &payload) override {
        calls.push_back({"link", base, {}, payload, {}});
        return answer(link);
    }

private:
    // Shared by the five overrides, so the answers follow the same timing rule.
    template <class T> QFuture<Result<T>> answer(Result<T> value) {
        auto promise = std::make_shared<QPromise<Result<T>>>();
        promise->start();
        // QPromise cannot be copied, and one destroyed unfinished cancels its future. The shared
        // pointer in the lambda keeps it alive until the timer has fired.
        auto deliver = [promise, value] {
            promise->addResult(value);
            promise->finish();
        };
        // A zero timer fires once control is back in the event loop, so a later answer never
        // arrives if the test does not run one. Otherwise the future is already finished on
        // return.
        if (later)
            QTimer::singleShot(0, deliver);
        else
            deliver();
        return promise->future();
    }
};

} // namespace feedbacktest
