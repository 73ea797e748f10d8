// The platform name this program gives servers: in the account registration, in telemetry records
// and as the key of the remote configuration's application-control maps.
#pragma once

namespace kqprogress {

inline constexpr const char *kPlatformName = "linux";

} // namespace kqprogress
