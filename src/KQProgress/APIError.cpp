/*
 * Builds account errors from HTTP replies and carries them through the general error type and
 * back. `toError` stores the whole value as the detail, and `of` recovers it from there, so status
 * and code survive without parsing the message.
 */
#include "KQProgress/APIError.h"

#include "Foundation/JsonRead.h"

#include <nlohmann/json.hpp>

namespace kqprogress {

APIError APIError::fail(qint64 status, const QByteArray &body) {
    // A body the strict reader refuses (a repeated key too) carries no code.
    const auto doc = foundation::json::parseOrNothing(
                         std::string_view(body.constData(), std::size_t(body.size())))
                         .value_or(nullptr);
    if (doc.is_object()) {
        const auto it = doc.find("error");
        if (it != doc.end() && it->is_string())
            return {status, QString::fromStdString(it->get<std::string>())};
    }
    // Reached also when "error" is missing or not a string; status 503 gives "http_503".
    return {status, QStringLiteral("http_%1").arg(status)};
}

foundation::Error APIError::toError() const {
    std::string text = "account: " + code.toStdString();
    if (status != 0)
        text += " (HTTP " + std::to_string(status) + ")";
    return foundation::Error{foundation::ErrorKind::Network, std::move(text), *this};
}

std::optional<APIError> APIError::of(const foundation::Error &error) {
    // The pointer form of any_cast gives null for another type instead of throwing.
    if (const auto *api = std::any_cast<APIError>(&error.detail))
        return *api;
    return std::nullopt;
}

} // namespace kqprogress
