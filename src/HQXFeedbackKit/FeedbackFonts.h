#pragma once

namespace hqxfeedbackkit {

// The face of the receipt line: monospaced and covering Vietnamese.
inline constexpr const char *kMonospacedFamily = "Noto Sans Mono";

} // namespace hqxfeedbackkit
