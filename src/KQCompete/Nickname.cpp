/*
 * Builds guest nicknames: guest() draws a fruit index and a number, and make() formats them.
 */
#include "KQCompete/Nickname.h"

#include <cstdio>
#include <random>

namespace kqcompete::Nickname {

std::string make(size_t index, uint32_t number) {
    char digits[16];
    // The remainder keeps four digits: 7 gives "0007" and 12345 gives "2345".
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(number % 10000));
    std::string out(fruits[index % fruits.size()]);
    out += ' ';
    out += digits;
    return out;
}

std::string guest() {
    std::random_device rd;
    std::uniform_int_distribution<size_t> fruit(0, fruits.size() - 1);
    std::uniform_int_distribution<uint32_t> number(0, 9999);
    size_t index = fruit(rd);
    return make(index, number(rd));
}

} // namespace kqcompete::Nickname
