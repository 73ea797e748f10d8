/*
 * Checks that guest nicknames consist of a listed fruit and a four-digit number, and that fixed
 * inputs give exact names.
 */
#include "KQCompete/Nickname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace {

using namespace kqcompete;

TEST(Nickname, GuestIsAFruitASpaceAndFourDigits) {
    const std::regex digits("[0-9]{4}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string name = Nickname::guest();
        // Searches from the end, so a fruit name that itself contains a space stays whole.
        auto space = name.rfind(' ');
        ASSERT_NE(space, std::string::npos) << name;
        std::string fruit = name.substr(0, space);
        EXPECT_NE(std::find(Nickname::fruits.begin(), Nickname::fruits.end(), fruit),
                  Nickname::fruits.end())
            << name;
        EXPECT_TRUE(std::regex_match(name.substr(space + 1), digits)) << name;
        seen.insert(name);
    }
    // Drawn at random: 200 draws from 160000 names are not all the same.
    EXPECT_GT(seen.size(), 1u);
}

TEST(Nickname, NumberIsZeroPadded) {
    // The number is padded to four digits, so 42 becomes 0042 and 0 becomes 0000.
    EXPECT_EQ(Nickname::make(0, 42), "Táo 0042");
    EXPECT_EQ(Nickname::make(15, 9999), "Dưa 9999");
    EXPECT_EQ(Nickname::make(9, 0), "Ổi 0000");
}

} // namespace
