// The bytes of a text, for the crypto tests.
#pragma once

#include <string>

#include "qw/crypto.h"

namespace qw::test {

inline Bytes text(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

} // namespace qw::test
