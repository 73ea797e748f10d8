#include "qw/white_space.h"

#include <cstdint>

namespace qw {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Every White_Space character is at most three bytes long in UTF-8.
// Decodes the character starting at `i`; returns its length, 0 when it is not valid UTF-8.
// Overlong forms are invalid: "\xC0\xA0" is not a space.
std::size_t decode(std::string_view s, std::size_t i, char32_t &c) {
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
    std::uint8_t lead = b(0);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t len = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > s.size())
        return 0;
    c = lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b(k) & 0x3F);
    }
    static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < shortest[len])
        return 0;
    return len;
}

// Start of the character that ends at `end` (exclusive), or `end` when none is valid.
std::size_t start_before(std::string_view s, std::size_t end) {
    std::size_t i = end;
    while (i > 0 && end - i < 4) {
        --i;
        if ((static_cast<std::uint8_t>(s[i]) & 0xC0) != 0x80)
            return i;
    }
    return end;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    char32_t c = 0;
    while (begin < text.size()) {
        std::size_t len = decode(text, begin, c);
        if (len == 0 || !is_white_space(c))
            break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = start_before(text, end);
        if (start == end || decode(text, start, c) != end - start || !is_white_space(c))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace qw
