/*
 * Checks how LessonPack::lesson turns one unit of a pack into a typing lesson made of paragraphs
 * of segments. The pack's kind decides the grouping: passage gathers neighbouring items by their p
 * value, while a missing or differently cased kind gives each item its own paragraph. Items keep
 * their order, and an unknown unit id gives no lesson.
 */
#include "KQContent/LessonPack.h"

#include <gtest/gtest.h>

using namespace kqcontent;

namespace {

// Only ref and p vary in the grouping test; p is the last field of the item and sets the paragraph
// breaks.
LessonPack::Item item(const char *ref, std::optional<qint64> p, const char *vi = "nghĩa") {
    return {ref,          QString(ref) + " text", QString::fromUtf8(vi), std::nullopt,
            std::nullopt, std::nullopt,           std::nullopt,          p};
}

std::vector<std::size_t> paragraphSizes(const kqtyping::Lesson &lesson) {
    std::vector<std::size_t> sizes;
    for (const auto &para : lesson.paras)
        sizes.push_back(para.size());
    return sizes;
}

TEST(LessonPackLesson, ParagraphGrouping) {
    // In a passage a new paragraph starts when p differs from the item before. So 1 1 2 2 1 gives
    // sizes 2, 2, 1, and the last 1 does not rejoin the first group. A missing p counts as a value
    // of its own: 1, none, none gives 1, 2.
    struct Case {
        const char *what;
        std::optional<QString> kind;
        std::vector<std::optional<qint64>> ps;
        kqtyping::Lesson::Kind lessonKind;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"passage 1 1 2 2 1",
         QString("passage"),
         {1, 1, 2, 2, 1},
         kqtyping::Lesson::Kind::passage,
         {2, 2, 1}},
        {"passage without p",
         QString("passage"),
         {std::nullopt, std::nullopt, std::nullopt},
         kqtyping::Lesson::Kind::passage,
         {3}},
        {"passage, p then none",
         QString("passage"),
         {1, std::nullopt, std::nullopt},
         kqtyping::Lesson::Kind::passage,
         {1, 2}},
        {"other letter case is items",
         QString("Passage"),
         {1, 1},
         kqtyping::Lesson::Kind::items,
         {1, 1}},
        {"no kind is items", std::nullopt, {1, 1, 1}, kqtyping::Lesson::Kind::items, {1, 1, 1}},
        {"empty unit", QString("passage"), {}, kqtyping::Lesson::Kind::passage, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LessonPack pack{"L", "A1", c.kind, {{"u", "U", {}}}};
        for (std::size_t i = 0; i < c.ps.size(); ++i)
            pack.units[0].segs.push_back(item(("r" + std::to_string(i)).c_str(), c.ps[i]));
        const auto lesson = pack.lesson("u");
        ASSERT_TRUE(lesson);
        EXPECT_EQ(lesson->kind, c.lessonKind);
        EXPECT_EQ(paragraphSizes(*lesson), c.sizes);
        EXPECT_EQ(lesson->key, "u");
        // Items are never reordered.
        std::size_t i = 0;
        for (const auto &para : lesson->paras)
            for (const auto &seg : para)
                EXPECT_EQ(seg.ref, "r" + std::to_string(i++));
    }
}

TEST(LessonPackLesson, ItemBecomesSegment) {
    // Both units have the id u. The lookup must take the first, since the second has no items and
    // would give no paragraphs.
    LessonPack pack{"L", "A1", std::nullopt, {{"u", "U", {}}, {"u", "second", {}}}};
    pack.units[0].segs = {
        {"r1", "apple", QString::fromUtf8("quả táo"), QString(""), QString("a.heic"),
         QString("ctx"), QString("M"), 4},
        {"r2", "pear", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    const auto lesson = pack.lesson("u");
    ASSERT_TRUE(lesson);
    ASSERT_EQ(lesson->paras.size(), 2u);
    const kqtyping::Seg expectedFirst{"apple", "quả táo", "", std::nullopt, "r1", "ctx", "M"};
    EXPECT_EQ(lesson->paras[0][0], expectedFirst);
    // An empty meaning becomes nullopt here, whereas the empty string in the fourth field of r1
    // stays an empty string.
    const kqtyping::Seg expectedSecond{"pear", std::nullopt, std::nullopt, std::nullopt,
                                       "r2",   std::nullopt, std::nullopt};
    EXPECT_EQ(lesson->paras[1][0], expectedSecond);
    EXPECT_FALSE(pack.lesson("missing"));
}

} // namespace
