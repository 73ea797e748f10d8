/*
 * Checks how a text with per-language variants is read from JSON, resolved, compared, hashed and
 * written back, and how the language switch drives category titles. The text tests pass the
 * language to resolve() themselves. The switch tests install a provider through
 * setIsEnglishProvider, which is static state that other threads read too, so each test that
 * replaces it holds a ProviderGuard to its end.
 */
#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackCategoryOption.h"
#include "Platform/SystemIcons.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <thread>

using namespace hqxfeedbackkit;
using nlohmann::json;

namespace {

// Puts back the default provider after a test that replaced it.
struct ProviderGuard {
    // Runs even when an ASSERT returns early from the test body, so a replaced provider cannot
    // reach a later test.
    ~ProviderGuard() { FeedbackLocalization::setIsEnglishProvider({}); }
};

FeedbackLocalizedText read(const char *text) {
    return json::parse(text).get<FeedbackLocalizedText>();
}

} // namespace

TEST(FeedbackLocalizedText, ResolvesAndWritesBackAsRead) {
    struct Case {
        const char *name;
        const char *json;
        const char *vi; // resolved for Vietnamese
        const char *en; // resolved for English
        const char *fallback;
    };
    // A missing language falls back to a text that is there, but a present empty one counts:
    // {"vi":"Chào","en":""} gives "" for English, not "Chào".
    const Case cases[] = {
        {"string", R"("Xin chào")", "Xin chào", "Xin chào", "Xin chào"},
        {"both", R"({"vi":"Chào","en":"Hello"})", "Chào", "Hello", "Chào"},
        {"only en", R"({"en":"Hello"})", "Hello", "Hello", "Hello"},
        {"other code", R"({"fr":"Bonjour"})", "Bonjour", "Bonjour", "Bonjour"},
        {"empty object", R"({})", "", "", ""},
        {"empty en", R"({"vi":"Chào","en":""})", "Chào", "", "Chào"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FeedbackLocalizedText t = read(c.json);
        EXPECT_EQ(t.resolve(false), QString::fromUtf8(c.vi));
        EXPECT_EQ(t.resolve(true), QString::fromUtf8(c.en));
        EXPECT_EQ(t.fallback, QString::fromUtf8(c.fallback));
        // A bare string must come back as a string and an object with its own keys, so the text
        // has to keep the form it was read in.
        const json back = t;
        // An empty object has nothing to write but its (empty) fallback.
        EXPECT_EQ(back, std::string(c.name) == "empty object" ? json("") : json::parse(c.json));
    }
}

TEST(FeedbackLocalizedText, RefusesWhatIsNotTextOrAnObjectOfTexts) {
    // The last one is refused whole, although its "vi" member could be read.
    for (const char *bad : {"3", "true", R"(["a"])", "null", R"({"vi":"a","en":1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(read(bad), json::type_error);
    }
}

TEST(FeedbackLocalizedText, BuiltTextDiffersFromTheReadString) {
    const FeedbackLocalizedText built("Chào", "Hello");
    EXPECT_EQ(json(built), json::parse(R"({"vi":"Chào","en":"Hello"})"));
    const FeedbackLocalizedText fromString = read(R"("Chào")");
    EXPECT_NE(built, fromString);
    EXPECT_EQ(built.resolve(false), fromString.resolve(false));
    EXPECT_EQ(qHash(built), qHash(FeedbackLocalizedText("Chào", "Hello")));
    // The two built texts are equal and merge into one entry. The read string stays apart although
    // it resolves to the same Vietnamese.
    QSet<FeedbackLocalizedText> set{built, fromString, FeedbackLocalizedText("Chào", "Hello")};
    EXPECT_EQ(set.size(), 2);
}

TEST(FeedbackLocalization, CategoryTitlesFollowTheProviderAtEachRead) {
    ProviderGuard guard;
    const auto &defaults = FeedbackCategoryOption::defaults();
    ASSERT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults[0].id, "bug");
    EXPECT_EQ(defaults[3].systemImage, "ellipsis.bubble");
    // One reference is read under both providers, so a title fixed when the defaults were built
    // would fail the second check.
    const FeedbackCategoryOption &content = defaults[2];
    FeedbackLocalization::setIsEnglishProvider([] { return true; });
    EXPECT_EQ(content.localizedTitle(), "Content");
    FeedbackLocalization::setIsEnglishProvider([] { return false; });
    EXPECT_EQ(content.localizedTitle(), "Nội dung");

    FeedbackCategoryOption other = content;
    other.systemImage = "doc";
    EXPECT_NE(other, content);
}

TEST(FeedbackLocalization, EveryDefaultCategoryHasAnIcon) {
    for (const FeedbackCategoryOption &option : FeedbackCategoryOption::defaults()) {
        SCOPED_TRACE(option.id.toStdString());
        EXPECT_TRUE(platform::SystemIcons::has(option.systemImage));
        EXPECT_FALSE(platform::SystemIcons::pixmap(option.systemImage, 16, Qt::black).isNull());
    }
}

TEST(FeedbackLocalization, SwitchIsSafeFromOtherThreads) {
    ProviderGuard guard;
    std::atomic<bool> stop{false};
    std::atomic<int> englishReads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop)
                englishReads += FeedbackLocalization::isEnglish() ? 1 : 0;
        });
    // Replaces the provider while four threads call it. Each lambda holds its own copy of the
    // flag, since it outlives the loop turn.
    for (int i = 0; i < 2000; ++i) {
        const bool english = i % 2 == 0;
        FeedbackLocalization::setIsEnglishProvider([english] { return english; });
    }
    FeedbackLocalization::setIsEnglishProvider([] { return true; });
    // Counting on from here shows the readers running under the final provider, not just during
    // the switching.
    const int before = englishReads;
    while (englishReads < before + 100)
        std::this_thread::yield();
    // Must come before the joins, or the readers would loop on and join() would not return.
    stop = true;
    for (auto &t : readers)
        t.join();
    EXPECT_TRUE(FeedbackLocalization::isEnglish());
    EXPECT_TRUE(FeedbackLocalization::isEnglishProvider()());
}
