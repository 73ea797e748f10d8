/*
 * Builds the queries and JSON bodies for surveys, credits and feedback from the values passed in,
 * and picks which surveys may be offered. No state is kept and nothing is sent, so each result
 * depends on the arguments alone. Text passes from QString to std::string in one helper, and an
 * absent optional value is left out of the object instead of being written as null. The survey
 * body takes its answers already encoded by a separate step, which drops the unanswered ones.
 */
#include "HQXFeedbackKit/FeedbackRequests.h"

#include <algorithm>

namespace hqxfeedbackkit {

namespace {

using nlohmann::json;

// QString::toStdString yields UTF-8, the encoding nlohmann::json needs to serialise strings.
std::string str(const QString &s) {
    return s.toStdString();
}

json stringObject(const std::map<QString, QString> &map) {
    // Starting from an explicit object makes an empty map come out as {}; a default-constructed
    // json would be null.
    json out = json::object();
    for (const auto &[key, value] : map)
        out[str(key)] = str(value);
    return out;
}

} // namespace

// An empty id becomes an absent one, so the request builders need to test only the optional. The
// text is not trimmed.
std::optional<QString> userIdOf(const std::optional<FeedbackUserContext> &user) {
    if (user && user->userId && !user->userId->isEmpty())
        return user->userId;
    return std::nullopt;
}

FeedbackQuery surveyQuery(const QString &appId, const RequestContext &context) {
    FeedbackQuery query{
        {QStringLiteral("app_id"), appId},
        {QStringLiteral("device_id"), context.deviceId},
        {QStringLiteral("platform"), context.diagnostics.platform},
        {QStringLiteral("app_version"), context.diagnostics.appVersion},
        {QStringLiteral("locale"), context.diagnostics.locale},
    };
    if (context.userId)
        query.emplace(QStringLiteral("user_id"), *context.userId);
    return query;
}

FeedbackQuery creditQuery(const QString &appId, const QString &deviceId,
                          const std::optional<QString> &userId) {
    FeedbackQuery query{{QStringLiteral("app_id"), appId}, {QStringLiteral("device_id"), deviceId}};
    if (userId)
        query.emplace(QStringLiteral("user_id"), *userId);
    return query;
}

json creditLinkBody(const QString &appId, const QString &deviceId, const QString &userId) {
    return {{"app_id", str(appId)}, {"device_id", str(deviceId)}, {"user_id", str(userId)}};
}

// On a shared key the value from extra wins: {a:1, b:2} with extra {b:3, c:4} gives {a:1, b:3,
// c:4}. The metadata is taken by value, so the caller's map stays as it was unless moved in.
std::map<QString, QString> mergedMetadata(std::map<QString, QString> metadata,
                                          const std::map<QString, QString> &extra) {
    for (const auto &[key, value] : extra)
        metadata.insert_or_assign(key, value);
    return metadata;
}

// The app, version and device fields go in whatever the draft says; includeDiagnostics governs
// only the separate diagnostics object. A message that trims to nothing is still sent, as an empty
// string.
json feedbackPayload(const QString &appId, const RequestContext &context,
                     const FeedbackDraft &draft, int maxAttachments) {
    const FeedbackDiagnostics &d = context.diagnostics;
    json payload{
        {"app_id", str(appId)},
        {"app_version", str(d.appVersion)},
        {"build_number", str(d.buildNumber)},
        {"platform", str(d.platform)},
        {"os_version", str(d.osVersion)},
        {"device_model", str(d.deviceModel)},
        {"locale", str(d.locale)},
        {"device_id", str(context.deviceId)},
        {"category", str(draft.category)},
        {"message", str(draft.message.trimmed())},
    };
    if (d.screen)
        payload["screen"] = str(*d.screen);
    if (context.userId)
        payload["user_id"] = str(*context.userId);
    if (draft.contactEmail) {
        // An address made of spaces alone trims to nothing, and contact_email is then left out.
        const QString email = draft.contactEmail->trimmed();
        if (!email.isEmpty())
            payload["contact_email"] = str(email);
    }
    if (draft.rating)
        payload["rating"] = *draft.rating;
    if (!d.extra.empty())
        payload["context"] = stringObject(d.extra);
    if (draft.includeDiagnostics)
        payload["diagnostics"] = stringObject(d.dictionary());
    if (!draft.attachments.empty()) {
        json list = json::array();
        // A negative limit is raised to 0 before the conversion to size_t, where -1 would turn
        // into a huge count. With five attachments, a limit of 3 sends the first three, and a
        // limit of -1 sends an empty array.
        const auto count =
            std::min<std::size_t>(draft.attachments.size(), std::max(0, maxAttachments));
        for (std::size_t i = 0; i < count; ++i)
            list.push_back({{"mime_type", str(draft.attachments[i].mimeType)},
                            {"data_b64", draft.attachments[i].data.toBase64().toStdString()}});
        payload["attachments"] = std::move(list);
    }
    return payload;
}

json encodeAnswers(const std::map<QString, SurveyAnswerValue> &answers) {
    json out = json::object();
    for (const auto &[question, answer] : answers) {
        // An unanswered question has no key at all in the result. A number is never empty, so an
        // answer of 0 is kept.
        if (answer.isEmpty())
            continue;
        // The variant's alternative decides the JSON shape: a choice or text becomes a string,
        // choices an array of strings, a number an integer. An alternative added later would land
        // in the last branch, which compiles only if it has a text member.
        std::visit(
            [&, key = str(question)](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, SurveyAnswerValue::Choice>) {
                    out[key] = str(v.optionId);
                } else if constexpr (std::is_same_v<T, SurveyAnswerValue::Choices>) {
                    json ids = json::array();
                    for (const QString &id : v.optionIds)
                        ids.push_back(str(id));
                    out[key] = std::move(ids);
                } else if constexpr (std::is_same_v<T, SurveyAnswerValue::Number>) {
                    out[key] = v.value;
                } else {
                    out[key] = str(v.text);
                }
            },
            answer.value());
    }
    return out;
}

json surveyAnswersPayload(const QString &appId, const RequestContext &context,
                          const std::map<QString, SurveyAnswerValue> &answers) {
    json payload{
        {"app_id", str(appId)},
        {"device_id", str(context.deviceId)},
        {"platform", str(context.diagnostics.platform)},
        {"app_version", str(context.diagnostics.appVersion)},
        {"locale", str(context.diagnostics.locale)},
        {"answers", encodeAnswers(answers)},
    };
    if (context.userId)
        payload["user_id"] = str(*context.userId);
    return payload;
}

std::optional<Survey> primaryBannerSurvey(const std::vector<Survey> &surveys,
                                          const QSet<QString> &completed,
                                          const QSet<QString> &dismissed,
                                          SurveyPlacement placement) {
    for (const Survey &s : surveys) {
        if (completed.contains(s.id) || dismissed.contains(s.id))
            continue;
        // A survey placed at all matches whatever is asked for, but asking for all matches only
        // surveys placed at all.
        if (s.placement == SurveyPlacement::all || s.placement == placement)
            return s;
    }
    return std::nullopt;
}

// Dismissed surveys stay in the list, since dismissal is checked only when a banner is chosen.
std::vector<Survey> withoutCompleted(const std::vector<Survey> &surveys,
                                     const QSet<QString> &completed) {
    std::vector<Survey> out;
    for (const Survey &s : surveys)
        if (!completed.contains(s.id))
            out.push_back(s);
    return out;
}

} // namespace hqxfeedbackkit
