// Small helpers shared by the files of HTTPAuthTransport.
#pragma once

#include "Foundation/JsonRead.h"
#include "HQXAuthKit/AuthTransport.h"

#include <QPromise>

#include <functional>
#include <memory>
#include <string>

namespace hqxauthkit::httpauth {

// A future and the one callback that finishes it with a result.
template <class T> std::pair<AuthFuture<T>, std::function<void(foundation::Result<T>)>> promised() {
    auto promise = std::make_shared<QPromise<foundation::Result<T>>>();
    promise->start();
    auto finish = [promise](foundation::Result<T> result) {
        promise->addResult(std::move(result));
        promise->finish();
    };
    return {promise->future(), std::move(finish)};
}

// The payload's value under `key` when it is text; else empty text.
inline std::string textOf(const AuthPayload &payload, const std::string &key) {
    const auto it = payload.find(key);
    return it != payload.end() && it->second.is_string() ? it->second.get<std::string>()
                                                         : std::string();
}

// The payload's value under `key` as it is; empty text when the key is missing.
inline nlohmann::json valueOf(const AuthPayload &payload, const std::string &key) {
    const auto it = payload.find(key);
    return it != payload.end() ? it->second : nlohmann::json(std::string());
}

// A JSON object's member `key` when it is text.
inline std::optional<std::string> textMember(const nlohmann::json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// A JSON object's member `key` when it is an object; else an empty object.
inline const nlohmann::json &objectMember(const nlohmann::json &object, const char *key) {
    static const nlohmann::json none = nlohmann::json::object();
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : none;
}

inline bool hasObjectMember(const nlohmann::json &object, const char *key) {
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_object();
}

// The body as JSON; anything the strict reader refuses (a repeated key too) reads as null.
inline nlohmann::json lenientJson(const QByteArray &body) {
    return foundation::json::parseOrNothing(
               std::string_view(body.constData(), std::size_t(body.size())))
        .value_or(nullptr);
}

inline QString qs(const std::string &utf8) {
    return QString::fromStdString(utf8);
}

} // namespace hqxauthkit::httpauth
