#pragma once
// JSON in the local servers: a reply with a JSON body, and the texts of a request's body.

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

#include "support/TestServer.h"

namespace testsupport {

inline Reply jsonReply(int status, const nlohmann::json &body) {
    Reply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    reply.contentType = "application/json";
    return reply;
}

// The string under `key` of `object`; empty when `object` is no object or holds no string there.
inline std::string textAt(const nlohmann::json &object, const char *key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline QString qtextAt(const nlohmann::json &object, const char *key) {
    return QString::fromStdString(textAt(object, key));
}

// A study configuration, as the content service serves it, whose application control asks this
// platform for at least `minVersion`.
inline QByteArray gatedConfig(const std::string &minVersion, const std::string &configVersion) {
    const nlohmann::json doc{{"schemaVersion", 2},
                             {"configVersion", configVersion},
                             {"appControl",
                              {{"minSupportedVersion", {{"linux", minVersion}}},
                               {"recommendedVersion", {{"linux", ""}}},
                               {"updateUrl", {{"linux", "https://example.vn/download"}}},
                               {"featureFlags", nlohmann::json::object()}}}};
    return QByteArray::fromStdString(doc.dump());
}

} // namespace testsupport
