#pragma once

namespace hqxauthkit {

// The face of the code field: monospaced and covering Vietnamese.
inline constexpr const char *kMonospacedFamily = "Noto Sans Mono";

} // namespace hqxauthkit
