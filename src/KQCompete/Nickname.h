#pragma once

// Default guest nicknames of the competition rooms: a fruit name, a space and four digits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kqcompete {

namespace Nickname {

// In index order; precomposed (NFC).
inline constexpr std::array<std::string_view, 16> fruits{
    "Táo", "Chuối", "Cam", "Xoài", "Dứa", "Nho",  "Lê",   "Mận",
    "Đào", "Ổi",    "Mít", "Na",   "Vải", "Nhãn", "Bưởi", "Dưa"};

// A new nickname drawn with the system random source.
std::string guest();
// The nickname of fruit `index` (0 to 15) and number `number` (0 to 9999, written "%04d").
std::string make(size_t index, uint32_t number);

} // namespace Nickname

} // namespace kqcompete
