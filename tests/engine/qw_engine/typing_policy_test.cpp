/*
 * Checks that the text form of every listed policy value parses back to that same value, and that
 * unknown text gives nullopt instead of a default.
 */
#include "qw/typing_policy.h"

#include <gtest/gtest.h>

using namespace qw;

TEST(TypingPolicy, EnumerationTexts) {
    for (Lang v : {Lang::En, Lang::Vi})
        EXPECT_EQ(parse_lang(name(v)), v);
    for (OnWrongChar v :
         {OnWrongChar::BlockCursor, OnWrongChar::AdvanceMarkBad, OnWrongChar::ResetWord})
        EXPECT_EQ(parse_on_wrong_char(name(v)), v);
    for (AutoFill v : {AutoFill::Always, AutoFill::Never, AutoFill::BelowFullHint})
        EXPECT_EQ(parse_auto_fill(name(v)), v);
    for (ViMethod v : {ViMethod::Telex, ViMethod::Vni, ViMethod::WithoutTones})
        EXPECT_EQ(parse_vi_method(name(v)), v);
    EXPECT_EQ(name(ViMethod::WithoutTones), "without_tones");
    // One value has two accepted spellings: name() writes "without_tones", while the parser also
    // reads "withoutTones". Case still matters, as "Telex" is refused.
    EXPECT_EQ(parse_vi_method("withoutTones"), ViMethod::WithoutTones);
    EXPECT_EQ(parse_vi_method("Telex"), std::nullopt);
    EXPECT_EQ(parse_auto_fill(""), std::nullopt);
    EXPECT_TRUE(TypingPolicy{}.recordMastery);
}
