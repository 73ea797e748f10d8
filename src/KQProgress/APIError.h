// The account service's one error value: the HTTP status of the reply (0 when none came) and the
// service's error code, "network" for a request that got no reply, "response_too_large" for a reply
// past its size cap, else "http_<status>".
#pragma once

#include "Foundation/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kqprogress {

struct APIError {
    qint64 status = 0;
    QString code;

    static APIError network() { return {0, QStringLiteral("network")}; }

    // The error of a reply with an unexpected status: the body's "error" text when the body is a
    // JSON object that has one, else "http_" and the status.
    static APIError fail(qint64 status, const QByteArray &body);

    // Kind Network; the text names code and status only, the detail is this value.
    foundation::Error toError() const;
    operator foundation::Error() const { return toError(); }
    // The account error carried by `error`, when it carries one.
    static std::optional<APIError> of(const foundation::Error &error);

    bool isNetwork() const { return status == 0 && code == QLatin1String("network"); }
    bool operator==(const APIError &) const = default;
};

} // namespace kqprogress
