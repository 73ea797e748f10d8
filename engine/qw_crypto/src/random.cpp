/*
 * Fills a buffer from OpenSSL's random generator, in chunks because RAND_bytes takes an int
 * length; false means the buffer may be partly filled.
 */
#include "qw/crypto.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace qw {

bool random_bytes(std::span<std::uint8_t> out) {
    std::size_t at = 0;
    while (at < out.size()) {
        int len = static_cast<int>(std::min<std::size_t>(out.size() - at, INT_MAX));
        if (RAND_bytes(out.data() + at, len) != 1)
            return false;
        at += static_cast<std::size_t>(len);
    }
    return true;
}

} // namespace qw
