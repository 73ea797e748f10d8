#pragma once
// The learner's message for a content download that failed.

#include <string>

#include "Foundation/Result.h"

namespace app {

// By the failure: no answer at all (no network, timed out, host not found or refused, or an
// account service error with the code "network" or no status) names the unit and asks to check
// the network; HTTP 429, 401 and 5xx of the content or the account service have their own
// messages; any other status, a digest mismatch or anything else gives the generic message
// naming the unit.
// Looked up in the interface language.
std::string friendlyLoadError(const foundation::Error &error, const std::string &unitID);

} // namespace app
