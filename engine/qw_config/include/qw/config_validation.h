// Semantic checks of a study configuration, run on the built-in copy, on remote copies and on
// the application's pre-check of a downloaded copy.
#pragma once

#include <string>
#include <vector>

#include "qw/config_error.h"
#include "qw/study_config.h"

namespace qw {

// Every problem of the configuration, in check order; empty when it is sound. Never stops
// early and never fails.
std::vector<std::string> validate(const StudyConfigV2 &config);

// Reads the record from a parsed value (a reading failure is ConfigError schema with the
// reader's text), then validates it (problems are one ConfigError invalid with all messages).
StudyConfigV2 parse_and_validate(const Json &value);

} // namespace qw
