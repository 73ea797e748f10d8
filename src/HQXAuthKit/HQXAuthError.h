// The kit's one error value: the HTTP status of the reply that caused it (0 when no reply did)
// and a kit code ("network", "invalid_code", "http_500", ...), with the text shown for it.
#pragma once

#include "Foundation/Result.h"

#include <QString>

#include <optional>

namespace hqxauthkit {

struct HQXAuthError {
    int status = 0;
    QString code;

    static HQXAuthError network() { return {0, QStringLiteral("network")}; }
    static HQXAuthError cancelled() { return {0, QStringLiteral("cancelled")}; }

    // The text for the code in the kit's language (AuthLocalization). Codes compare exactly;
    // a code without its own text shows "Đăng nhập thất bại (<code>)."
    QString errorDescription() const;

    // As an application error: kind Network for replies and "network", else Invalid; the
    // text names code and status (never a token), the detail is this value.
    foundation::Error toError() const;
    operator foundation::Error() const { return toError(); }
    // The kit error carried by `error`, when it carries one.
    static std::optional<HQXAuthError> of(const foundation::Error &error);

    bool operator==(const HQXAuthError &) const = default;
};

} // namespace hqxauthkit
