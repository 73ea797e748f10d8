/*
 * Pins the six mastery stages, the JSON form of a log entry, the raw names of the bilingual
 * settings and the removal of Vietnamese marks. The stage table is walked by index, which doubles
 * as the raw value. The last test covers how a stage is chosen from a memory record or from a
 * level set by hand, where the hand-set level wins.
 */
#include "Learner/MasteryV2/MasteryStage.h"
#include "Learner/MasteryV2/Bilingual.h"
#include "Learner/MasteryV2/JsonRead.h"
#include "Learner/MasteryV2/MasteryLog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace masteryv2;

TEST(MasteryStage, TableOfStages) {
    struct Row {
        MasteryStage stage;
        std::string name;
        int memory, hint;
    };
    // Rows must stay in raw value order, since the loop uses the index as the expected raw value.
    // The first two share memory level 0 and hint 3, so a memory level alone cannot tell unseen
    // from seed.
    const std::vector<Row> rows{
        {MasteryStage::unseen, "Chưa gặp", 0, 3}, {MasteryStage::seed, "Hạt", 0, 3},
        {MasteryStage::sprout, "Mầm", 1, 2},      {MasteryStage::sapling, "Cây non", 2, 1},
        {MasteryStage::tree, "Cây lớn", 3, 0},    {MasteryStage::fruit, "Ra quả", 4, 0}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto &r = rows[i];
        EXPECT_EQ(r.stage.rawValue(), static_cast<int>(i));
        EXPECT_EQ(r.stage.name(), r.name);
        EXPECT_EQ(r.stage.internalMemoryLevel(), r.memory);
        EXPECT_EQ(r.stage.defaultHintV2(), r.hint);
        EXPECT_EQ(MasteryStage::fromRaw(static_cast<long long>(i)), r.stage);
        EXPECT_EQ(MasteryStage(MasteryStage::allCases[i]), r.stage);
    }
    // Raw values outside 0 to 5 give nothing; they are not moved to the nearest stage.
    EXPECT_EQ(MasteryStage::fromRaw(-1), std::nullopt);
    EXPECT_EQ(MasteryStage::fromRaw(6), std::nullopt);
    EXPECT_EQ(MasteryStage::learnedCases.front(), MasteryStage::seed);
    EXPECT_EQ(MasteryStage::learnedCases.size(), 5u);
}

TEST(MasteryLogEntry, JsonFormAndStrictReading) {
    MasteryLogEntry e{"e1", Date{0}, 1, 3, "0 lỗi, gợi ý Số chữ", false};
    std::string text = nlohmann::ordered_json(e).dump();
    // The time is written as 0.0, a floating-point number even when whole.
    EXPECT_EQ(text, R"({"id":"e1","at":0.0,"fromLevel":1,"toLevel":3,)"
                    R"("reason":"0 lỗi, gợi ý Số chữ","isManual":false})");
    nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j.get<MasteryLogEntry>(), e);
    j.erase("isManual");
    EXPECT_THROW(j.get<MasteryLogEntry>(), JsonReadError);
}

TEST(BilingualEnums, RawValuesAreExact) {
    EXPECT_EQ(bilingualOrderFromRaw("vi_first"), BilingualOrder::viFirst);
    EXPECT_EQ(bilingualOrderFromRaw("en_first"), BilingualOrder::enFirst);
    // The name of the C++ enumerator is not a raw value, and a capital letter is enough to miss as
    // well.
    EXPECT_EQ(bilingualOrderFromRaw("viFirst"), std::nullopt);
    EXPECT_EQ(sdkOrder(BilingualOrder::viFirst), kqtyping::BilingualOrder::viFirst);
    EXPECT_EQ(sdkOrder(BilingualOrder::enFirst), kqtyping::BilingualOrder::enFirst);
    EXPECT_EQ(vietnameseToneModeFromRaw("without_tones"), VietnameseToneMode::withoutTones);
    EXPECT_EQ(vietnameseToneModeFromRaw("With_tones"), std::nullopt);
    // The same unknown text that gives nullopt above throws when read from JSON, as does a value
    // that is not text.
    EXPECT_THROW(nlohmann::json("enFirst").get<BilingualOrder>(), JsonReadError);
    EXPECT_THROW(nlohmann::json(1).get<VietnameseToneMode>(), JsonReadError);
}

TEST(BilingualTextCheck, StripDiacritics) {
    // "Đ" does not decompose into "D" and a mark in Unicode, so dropping combining marks would
    // leave it as it is; it has to be mapped by itself.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Đường", "Duong"},   {"Cây lớn", "Cay lon"}, {"Hello, world!", "Hello, world!"},
        {"đi đâu", "di dau"}, {"Nguyễn", "Nguyen"},   {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(BilingualTextCheck::stripVietnameseDiacritics(in), out) << in;
}

} // namespace

#include "KQTyping/Memory.h"

namespace {

TEST(MasteryStage, FromMemoryOrHand) {
    auto stat = [](long long n, long long m) {
        kqtyping::Stat s;
        s.n = n;
        s.m = m;
        return s;
    };
    struct Case {
        std::optional<kqtyping::Stat> stat;
        std::optional<long long> manual;
        MasteryStage expected;
    };
    // A level set by hand is held to 1 to 5, so -3 gives seed even beside a record with m at 4.
    // Without one, n of zero or less means unseen whatever m says. Otherwise m is held to 0 to 4
    // and the stage is one above it: 2 gives sapling, raw value 3. The largest int64 would
    // overflow if 1 were added before the limit.
    const std::vector<Case> cases{
        {std::nullopt, 9, MasteryStage::fruit},
        {std::nullopt, 0, MasteryStage::seed},
        {stat(5, 4), -3, MasteryStage::seed},
        {stat(5, 0), 3, MasteryStage::sapling},
        {std::nullopt, std::nullopt, MasteryStage::unseen},
        {stat(0, 3), std::nullopt, MasteryStage::unseen},
        {stat(-1, 3), std::nullopt, MasteryStage::unseen},
        {stat(1, 0), std::nullopt, MasteryStage::seed},
        {stat(1, -2), std::nullopt, MasteryStage::seed},
        {stat(4, 2), std::nullopt, MasteryStage::sapling},
        {stat(3, 7), std::nullopt, MasteryStage::fruit},
        {stat(3, std::numeric_limits<int64_t>::max()), std::nullopt, MasteryStage::fruit},
    };
    // A null pointer stands for having no record; otherwise the pointer leads into the case
    // itself, which outlives the call.
    for (const auto &c : cases)
        EXPECT_EQ(MasteryStage::from(c.stat ? &*c.stat : nullptr, c.manual), c.expected)
            << (c.stat ? c.stat->m : -99) << " manual " << c.manual.value_or(-99);
}

} // namespace
