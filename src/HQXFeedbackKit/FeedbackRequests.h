#pragma once
// The queries and bodies the feedback store sends, and the rules it applies to answers, as plain
// functions over values.

#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXFeedbackKit/FeedbackModels.h"
#include "HQXFeedbackKit/FeedbackTransport.h"

#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <vector>

namespace hqxfeedbackkit {

// What the store gathers before a request.
struct RequestContext {
    FeedbackDiagnostics diagnostics;
    std::optional<QString> userId; // present only when not empty
    QString deviceId;
};

// The user id that counts: present and not empty.
std::optional<QString> userIdOf(const std::optional<FeedbackUserContext> &user);

// app_id, app_version, device_id, locale, platform, and user_id when there is one.
FeedbackQuery surveyQuery(const QString &appId, const RequestContext &context);
// app_id, device_id, and user_id when there is one.
FeedbackQuery creditQuery(const QString &appId, const QString &deviceId,
                          const std::optional<QString> &userId);
nlohmann::json creditLinkBody(const QString &appId, const QString &deviceId, const QString &userId);

struct FeedbackDraft {
    QString category;
    QString message;
    std::optional<std::int64_t> rating;
    std::optional<QString> contactEmail;
    bool includeDiagnostics = false;
    std::vector<FeedbackAttachment> attachments;
};

// The body of POST v1/feedback: the message and contact address trimmed, at most
// `maxAttachments` attachments as {mime_type, data_b64}, `context` from the diagnostics' extra
// (the merged metadata) when not empty, `diagnostics` only when asked for.
nlohmann::json feedbackPayload(const QString &appId, const RequestContext &context,
                               const FeedbackDraft &draft, int maxAttachments);

// The provider's metadata with `extra` laid over it.
std::map<QString, QString> mergedMetadata(std::map<QString, QString> metadata,
                                          const std::map<QString, QString> &extra);

// The answers object: blank choices and texts and empty lists are left out; texts go untrimmed.
nlohmann::json encodeAnswers(const std::map<QString, SurveyAnswerValue> &answers);

// The body of POST v1/surveys/<id>/responses.
nlohmann::json surveyAnswersPayload(const QString &appId, const RequestContext &context,
                                    const std::map<QString, SurveyAnswerValue> &answers);

// The first survey, in order, neither completed nor dismissed, for `placement` or for all.
std::optional<Survey> primaryBannerSurvey(const std::vector<Survey> &surveys,
                                          const QSet<QString> &completed,
                                          const QSet<QString> &dismissed,
                                          SurveyPlacement placement);

// `surveys` without those whose id is in `completed`, in order.
std::vector<Survey> withoutCompleted(const std::vector<Survey> &surveys,
                                     const QSet<QString> &completed);

} // namespace hqxfeedbackkit
