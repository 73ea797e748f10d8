/*
 * Converts survey enums to and from their raw names, lays out diagnostics for display and for
 * sending as key-value pairs, and tells whether a survey answer is blank. Both enum directions use
 * the same case tables, so a name added there works for reading and writing alike.
 */
#include "HQXFeedbackKit/FeedbackModels.h"

#include <algorithm>

namespace hqxfeedbackkit {

namespace {

// Compares names exactly, including upper and lower case, and gives nullopt for an unknown one,
// leaving the caller to decide what that means.
template <class E, std::size_t N>
std::optional<E> fromRaw(const QString &raw, const fjson::Cases<E, N> &table) {
    const std::string name = raw.toStdString();
    for (const auto &c : table)
        if (c.name == name)
            return c.value;
    return std::nullopt;
}

template <class E, std::size_t N> QString toRaw(E value, const fjson::Cases<E, N> &table) {
    const std::string_view name = fjson::enumName(value, table);
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

std::optional<SurveyPlacement> surveyPlacementFromRaw(const QString &raw) {
    return fromRaw(raw, kSurveyPlacements);
}

QString rawValue(SurveyPlacement placement) {
    return toRaw(placement, kSurveyPlacements);
}

std::optional<SurveyQuestionType> surveyQuestionTypeFromRaw(const QString &raw) {
    return fromRaw(raw, kSurveyQuestionTypes);
}

QString rawValue(SurveyQuestionType type) {
    return toRaw(type, kSurveyQuestionTypes);
}

std::vector<std::pair<QString, QString>> FeedbackDiagnostics::summaryLines() const {
    std::vector<std::pair<QString, QString>> lines{
        {QStringLiteral("App ID"), appId},
        {QStringLiteral("Version"), appVersion + QStringLiteral(" (") + buildNumber + u')'},
        {QStringLiteral("Platform"), platform + u' ' + osVersion},
        {QStringLiteral("Device"), deviceModel},
        {QStringLiteral("Locale"), locale},
    };
    if (screen && !screen->isEmpty())
        lines.emplace_back(QStringLiteral("Screen"), *screen);
    // std::map keeps the extra entries sorted by key.
    for (const auto &[key, value] : extra)
        lines.emplace_back(key, value);
    return lines;
}

std::map<QString, QString> FeedbackDiagnostics::dictionary() const {
    std::map<QString, QString> out{
        {QStringLiteral("app_id"), appId},
        {QStringLiteral("app_version"), appVersion},
        {QStringLiteral("build_number"), buildNumber},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("os_version"), osVersion},
        {QStringLiteral("device_model"), deviceModel},
        {QStringLiteral("locale"), locale},
    };
    if (screen && !screen->isEmpty())
        out.emplace(QStringLiteral("screen"), *screen);
    // The prefix keeps extras apart from the built-in keys: an extra named "locale" becomes
    // "ctx_locale" and leaves the device's own entry untouched.
    for (const auto &[key, value] : extra)
        out.insert_or_assign(QStringLiteral("ctx_") + key, value);
    return out;
}

// An option id or text made only of white space counts as empty. A number is an answer whatever
// its value, 0 included. For several choices only the length of the list matters, not the ids in
// it.
bool SurveyAnswerValue::isEmpty() const {
    return std::visit(
        [](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Choice>)
                return v.optionId.trimmed().isEmpty();
            else if constexpr (std::is_same_v<T, Choices>)
                return v.optionIds.isEmpty();
            else if constexpr (std::is_same_v<T, Number>)
                return false;
            else
                return v.text.trimmed().isEmpty();
        },
        value_);
}

} // namespace hqxfeedbackkit
