/*
 * Covers reading and writing of lesson documents and the choice of quiz candidates from them. The
 * reading tests settle which fields are required, which have defaults and how null, absent and
 * empty differ, then check that a bad document fails with a detail naming the field or its path.
 * The quiz tests build documents directly in C++ and compare the references that quiz_pool
 * returns, in order.
 */
#include "qw/lesson_doc.h"

#include "model_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

// Gives the error detail for a text, so a table of cases can compare strings instead of repeating
// a try block.
std::string lesson_error(std::string_view text) {
    return test::json_error([&] { read_lesson_document(text); });
}

TEST(LessonDocument, ReadsItemsDefaultsAndMarks) {
    // The three items show marks in different states: filled, null and an empty array. Unknown
    // keys appear at both levels and must not disturb the read.
    const auto doc = read_lesson_document(R"({"lessonKey":"u1","skill":"vocab","extra":[1],
        "items":[
          {"itemRef":"a","en":" look up ","vi":"tra cứu","ipa":"/lʊk/","image":"a.png",
           "marks":[[0,3],[5,9]],"note":"ignored"},
          {"itemRef":"b","en":"apple","ipa":null,"image":null,"marks":null},
          {"itemRef":"c","en":"cat","marks":[]}]})");
    EXPECT_EQ(doc.lessonKey, "u1");
    EXPECT_EQ(doc.skill, "vocab");
    ASSERT_EQ(doc.items.size(), 3u);
    EXPECT_TRUE(doc.quizPool.empty());

    const Item &a = doc.items[0];
    EXPECT_EQ(a.en, " look up "); // texts kept as they stand
    EXPECT_EQ(a.vi, "tra cứu");
    EXPECT_EQ(a.ipa, "/lʊk/");
    EXPECT_EQ(a.image, "a.png");
    EXPECT_EQ(a.marks, (std::vector<LessonMark>{{0, 3}, {5, 9}}));

    const Item &b = doc.items[1];
    EXPECT_EQ(b.vi, "");
    EXPECT_FALSE(b.ipa);
    EXPECT_FALSE(b.image);
    // Null leaves marks unset, while the empty array of the third item gives a set but empty list.
    // An unset optional never equals a vector, so the check on items[2] keeps the two apart.
    EXPECT_FALSE(b.marks);
    EXPECT_EQ(doc.items[2].marks, std::vector<LessonMark>{});

    // Written and read back unchanged.
    EXPECT_EQ(read_lesson_document(write_lesson_document(doc)), doc);
    // An empty key and an empty item list are still readable; only absent fields are refused.
    EXPECT_EQ(read_lesson_document(R"({"lessonKey":"","skill":"x","items":[]})").items.size(), 0u);
}

TEST(LessonDocument, UnreadableDocumentsFailWithJsonError) {
    struct Case {
        const char *text;
        const char *detail_part;
    };
    // detail_part needs to be only a piece of the detail. An empty one is found in any string, so
    // for the last three cases the only real check is that an error occurred. Null is refused for
    // vi and quizPool, although both may be left out.
    const Case cases[] = {
        {R"({"lessonKey":"k","skill":"vocab"})", "missing field \"items\""},
        {R"({"skill":"vocab","items":[]})", "missing field \"lessonKey\""},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"en":"a"}]})", "\"itemRef\""},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a"}]})", "\"en\""},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","vi":null}]})",
         "$.items[0].vi"},
        {R"({"lessonKey":"k","skill":7,"items":[]})", "$.skill"},
        {R"({"lessonKey":"k","skill":"vocab","items":{}})", "$.items"},
        {R"({"lessonKey":"k","skill":"vocab","items":[],"quizPool":null})", "$.quizPool"},
        {R"({"lessonKey":"k","skill":"vocab","items":[],"skill":"grammar"})",
         "\"skill\" given twice"},
        // A repeated key is refused even where it would be ignored.
        {R"({"lessonKey":"k","skill":"vocab","items":[],"x":1,"x":2})", "\"x\" given twice"},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","en":"b"}]})",
         "\"en\" given twice"},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","marks":[[1]]}]})",
         "$.items[0].marks[0]"},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","marks":[[1,2,3]]}]})",
         "$.items[0].marks[0]"},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","marks":[[-1,2]]}]})",
         "$.items[0].marks[0][0]"},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","marks":[[0,1.5]]}]})",
         "$.items[0].marks[0][1]"},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","marks":[0,1]}]})",
         "$.items[0].marks[0]"},
        {R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"a","marks":{}}]})",
         "$.items[0].marks"},
        {R"({"lessonKey":"k","skill":"vocab","items":[]} x)", ""},
        {"", ""},
        {"[]", ""},
    };
    for (const auto &c : cases) {
        std::string detail = lesson_error(c.text);
        // "(no error)" stands for a text that was read without failing, and has to be ruled out
        // first because an empty detail_part would match it too.
        EXPECT_NE(detail, "(no error)") << c.text;
        EXPECT_NE(detail.find(c.detail_part), std::string::npos) << c.text << " -> " << detail;
    }
}

// Reduces items to their references, which keeps the expected lists short and still shows order
// and repeats.
std::vector<std::string> refs(const std::vector<Item> &items) {
    std::vector<std::string> out;
    for (const auto &i : items)
        out.push_back(i.itemRef);
    return out;
}

TEST(QuizPool, SourceAndTrimmedMeaningDeduplication) {
    // The en text is made from ref and so differs between items; only vi can cause an item to drop
    // out.
    auto item = [](std::string ref, std::string vi) {
        return Item{ref, ref + "-en", vi, {}, {}, {}};
    };
    struct Case {
        std::vector<Item> items, pool;
        std::vector<std::string> expected;
    };
    // In the first case "a" stays, "b" and "c" have no meaning left after trimming, and "d" trims
    // to "táo", which "a" already holds. "f" stays because the comparison is case-sensitive. In
    // the second, "q" trims to the meaning of "p", and "a" is absent since the pool took over.
    const Case cases[] = {
        // No pool: items are the source; empty, blank (with a no-break space) and repeated
        // trimmed meanings drop out, the first of equal ones stays.
        {{item("a", "táo"), item("b", ""), item("c", " \t\u00a0"), item("d", " táo "),
          item("e", "mèo"), item("f", "Táo")},
         {},
         {"a", "e", "f"}},
        // A non-empty pool replaces the items as the source.
        {{item("a", "táo")}, {item("p", "chó"), item("q", "chó\n")}, {"p"}},
        {{}, {}, {}},
    };
    for (const auto &c : cases) {
        LessonDocument doc{"k", "vocab", c.items, c.pool};
        EXPECT_EQ(refs(quiz_pool(doc)), c.expected);
    }
}

} // namespace
} // namespace qw
