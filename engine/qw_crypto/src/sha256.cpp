#include "qw/crypto.h"

#include <openssl/evp.h>

namespace qw {

Sha256Digest sha256(ByteView data) {
    Sha256Digest digest{};
    unsigned int len = 0;
    // EVP_Digest takes a size_t length, so any input size works in one call.
    EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_sha256(), nullptr);
    return digest;
}

std::string hex_lower(ByteView data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

} // namespace qw
