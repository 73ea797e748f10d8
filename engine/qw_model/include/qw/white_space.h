// Trimming by the Unicode White_Space property, for texts that must not be blank.
#pragma once

#include <string_view>

namespace qw {

// `text` without the White_Space characters at both ends. Invalid UTF-8 is never trimmed.
std::string_view trim_white_space(std::string_view text);

} // namespace qw
