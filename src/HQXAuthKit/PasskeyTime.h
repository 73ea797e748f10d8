// Creation times of passkeys as the service writes them.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace hqxauthkit {

// An internet date-time with a fractional part ("2024-01-01T00:00:00.000Z",
// "2024-01-01T07:00:00.5+07:00") as whole seconds since 1970-01-01 UTC, truncated toward zero.
// Absent for any other form, a time without its fraction included.
std::optional<std::int64_t> passkeyTimeSeconds(const QString &text);

} // namespace hqxauthkit
