#pragma once
// The sentence the account screens show for a failed account-service call.

#include <string>

#include "Foundation/Result.h"

namespace apptypes {

// The text of an account-service error (kqprogress::APIError) chosen by its code, in the
// interface language; "Có lỗi. Thử lại sau." for any other error. A code without its own text
// shows "Có lỗi (<code>)."
std::string message(const foundation::Error &error);

} // namespace apptypes
