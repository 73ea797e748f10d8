#pragma once
// The records the feedback kit exchanges with the feedback service and shows on its screens.
//
// Responses are read strictly (Foundation/JsonRead.h): required keys must be present and not
// null, integers are whole numbers within 64 bits, booleans are JSON booleans, an unknown
// enumeration value fails, unknown keys are ignored, and the first failure names its member and
// fails the whole response. Writing uses the same keys; an absent optional field is left out.

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"
#include "HQXFeedbackKit/FeedbackLocalization.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace hqxfeedbackkit {

namespace fjson = foundation::json;

// What the kit knows about the installation, sent with feedback and survey requests.
struct FeedbackDiagnostics {
    QString appId;
    QString appVersion;
    QString buildNumber;
    QString platform;
    QString osVersion;
    QString deviceModel;
    QString locale;
    std::optional<QString> screen;
    std::map<QString, QString> extra;

    // (label, value) lines of the feedback form's diagnostics preview.
    std::vector<std::pair<QString, QString>> summaryLines() const;
    // snake_case keys for the feedback payload; extra entries under "ctx_" + key.
    std::map<QString, QString> dictionary() const;

    bool operator==(const FeedbackDiagnostics &) const = default;
};

// A picture (or file) attached to a feedback item; local only.
struct FeedbackAttachment {
    QUuid id;
    QString mimeType;
    QByteArray data;
    QString filename; // for display; not sent

    bool operator==(const FeedbackAttachment &) const = default;
};

struct FeedbackReceipt {
    QString id;
    QString status;
    std::int64_t createdAt = 0;
    std::int64_t attachmentsSaved = 0;

    bool operator==(const FeedbackReceipt &) const = default;
};

enum class SurveyPlacement { homeBanner, settings, modal, all };
enum class SurveyQuestionType { singleChoice, multipleChoice, rating, nps, text };

inline constexpr fjson::Cases<SurveyPlacement, 4> kSurveyPlacements{{
    {"home_banner", SurveyPlacement::homeBanner},
    {"settings", SurveyPlacement::settings},
    {"modal", SurveyPlacement::modal},
    {"all", SurveyPlacement::all},
}};
inline constexpr fjson::Cases<SurveyQuestionType, 5> kSurveyQuestionTypes{{
    {"single_choice", SurveyQuestionType::singleChoice},
    {"multiple_choice", SurveyQuestionType::multipleChoice},
    {"rating", SurveyQuestionType::rating},
    {"nps", SurveyQuestionType::nps},
    {"text", SurveyQuestionType::text},
}};

// Raw values; absent for any other text.
std::optional<SurveyPlacement> surveyPlacementFromRaw(const QString &raw);
QString rawValue(SurveyPlacement placement);
std::optional<SurveyQuestionType> surveyQuestionTypeFromRaw(const QString &raw);
QString rawValue(SurveyQuestionType type);

struct SurveyOption {
    QString id;
    FeedbackLocalizedText label;

    bool operator==(const SurveyOption &) const = default;
};

struct SurveyQuestion {
    QString id;
    SurveyQuestionType type = SurveyQuestionType::text;
    FeedbackLocalizedText prompt;
    bool required = false; // missing or null reads as false
    std::optional<std::vector<SurveyOption>> options;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    std::optional<FeedbackLocalizedText> placeholder;

    bool operator==(const SurveyQuestion &) const = default;
};

struct Survey {
    QString id;
    QString appId;
    FeedbackLocalizedText title;
    FeedbackLocalizedText description;
    std::vector<SurveyQuestion> questions;
    std::int64_t rewardCredits = 0;
    SurveyPlacement placement = SurveyPlacement::all;
    std::optional<std::int64_t> startsAt; // as the service sends them; never compared to a clock
    std::optional<std::int64_t> endsAt;

    bool operator==(const Survey &) const = default;
};

// The answer to one question.
class SurveyAnswerValue {
public:
    struct Choice {
        QString optionId;
        bool operator==(const Choice &) const = default;
    };
    struct Choices {
        QStringList optionIds;
        bool operator==(const Choices &) const = default;
    };
    struct Number {
        std::int64_t value = 0;
        bool operator==(const Number &) const = default;
    };
    struct Text {
        QString text;
        bool operator==(const Text &) const = default;
    };
    using Value = std::variant<Choice, Choices, Number, Text>;

    static SurveyAnswerValue choice(QString optionId) { return {Choice{std::move(optionId)}}; }
    static SurveyAnswerValue choices(QStringList ids) { return {Choices{std::move(ids)}}; }
    static SurveyAnswerValue number(std::int64_t n) { return {Number{n}}; }
    static SurveyAnswerValue text(QString text) { return {Text{std::move(text)}}; }

    const Value &value() const { return value_; }

    // A choice or text that is blank once trimmed, or an empty list; a number never is.
    bool isEmpty() const;

    bool operator==(const SurveyAnswerValue &) const = default;

private:
    SurveyAnswerValue(Value v) : value_(std::move(v)) {}
    Value value_;
};

struct SurveyFeedResponse {
    std::vector<Survey> surveys;
    QStringList completedSurveyIDs;
    std::int64_t creditBalance = 0;

    bool operator==(const SurveyFeedResponse &) const = default;
};

struct CreditReward {
    QString grantId;
    std::int64_t credits = 0;
    std::int64_t balance = 0;
    QString signature; // passed on unchanged, never verified

    bool operator==(const CreditReward &) const = default;
};

struct SurveySubmissionResult {
    QString responseId;
    std::optional<CreditReward> reward;
    std::int64_t creditBalance = 0;

    bool operator==(const SurveySubmissionResult &) const = default;
};

struct CreditGrantRecord {
    QString id;
    QString sourceType;
    QString sourceId;
    std::int64_t credits = 0;
    QString signature;
    std::int64_t createdAt = 0;

    bool operator==(const CreditGrantRecord &) const = default;
};

struct CreditSummary {
    std::int64_t balance = 0;
    std::vector<CreditGrantRecord> grants;

    bool operator==(const CreditSummary &) const = default;
};

// Member lists shared by the strict reader and the writer.

template <class Io> void jsonFields(Io &io, FeedbackDiagnostics &r) {
    io.required("appId", r.appId);
    io.required("appVersion", r.appVersion);
    io.required("buildNumber", r.buildNumber);
    io.required("platform", r.platform);
    io.required("osVersion", r.osVersion);
    io.required("deviceModel", r.deviceModel);
    io.required("locale", r.locale);
    io.optional("screen", r.screen);
    io.required("extra", r.extra);
}

template <class Io> void jsonFields(Io &io, FeedbackReceipt &r) {
    io.required("id", r.id);
    io.required("status", r.status);
    io.required("created_at", r.createdAt);
    io.required("attachments_saved", r.attachmentsSaved);
}

template <class Io> void jsonFields(Io &io, SurveyOption &r) {
    io.required("id", r.id);
    io.required("label", r.label);
}

template <class Io> void jsonFields(Io &io, SurveyQuestion &r) {
    io.required("id", r.id);
    io.required("type", r.type, kSurveyQuestionTypes);
    io.required("prompt", r.prompt);
    if constexpr (std::is_same_v<Io, fjson::FieldReader>) {
        std::optional<bool> required;
        io.optional("required", required);
        r.required = required.value_or(false);
    } else {
        io.required("required", r.required);
    }
    io.optional("options", r.options);
    io.optional("min", r.min);
    io.optional("max", r.max);
    io.optional("placeholder", r.placeholder);
}

template <class Io> void jsonFields(Io &io, Survey &r) {
    io.required("id", r.id);
    io.required("app_id", r.appId);
    io.required("title", r.title);
    io.required("description", r.description);
    io.required("questions", r.questions);
    io.required("reward_credits", r.rewardCredits);
    io.required("placement", r.placement, kSurveyPlacements);
    io.optional("starts_at", r.startsAt);
    io.optional("ends_at", r.endsAt);
}

template <class Io> void jsonFields(Io &io, SurveyFeedResponse &r) {
    std::vector<QString> completed(r.completedSurveyIDs.begin(), r.completedSurveyIDs.end());
    io.required("surveys", r.surveys);
    io.required("completed_survey_ids", completed);
    io.required("credit_balance", r.creditBalance);
    if constexpr (std::is_same_v<Io, fjson::FieldReader>)
        r.completedSurveyIDs = QStringList(completed.begin(), completed.end());
}

template <class Io> void jsonFields(Io &io, CreditReward &r) {
    io.required("grant_id", r.grantId);
    io.required("credits", r.credits);
    io.required("balance", r.balance);
    io.required("signature", r.signature);
}

template <class Io> void jsonFields(Io &io, SurveySubmissionResult &r) {
    io.required("response_id", r.responseId);
    io.optional("reward", r.reward);
    io.required("credit_balance", r.creditBalance);
}

template <class Io> void jsonFields(Io &io, CreditGrantRecord &r) {
    io.required("id", r.id);
    io.required("source_type", r.sourceType);
    io.required("source_id", r.sourceId);
    io.required("credits", r.credits);
    io.required("signature", r.signature);
    io.required("created_at", r.createdAt);
}

template <class Io> void jsonFields(Io &io, CreditSummary &r) {
    io.required("balance", r.balance);
    io.required("grants", r.grants);
}

} // namespace hqxfeedbackkit
