/*
 * Checks how texts are looked up and their placeholders filled on small literal cases, then checks
 * the JSON tables on disk. The current language is shared by the tests, so those that switch it
 * put "vi" back through a guard. Keys are the Vietnamese texts themselves, which is why a lookup
 * without an entry still gives readable text. The last test finds its files through QW_SOURCE_DIR.
 */
#include "Localization/Localization.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// The destructor also runs when an ASSERT leaves the test early. It sets "vi" whatever language
// was in force before.
struct LanguageGuard {
    ~LanguageGuard() { l10n::setLanguage("vi"); }
};

TEST(Fill, PlaceholdersTakeValuesInOrder) {
    struct Case {
        std::string pattern;
        std::vector<l10n::Arg> args;
        std::string expected;
    };
    // Numbered placeholders count from 1, so "%2$@" takes "x" ahead of 7. A placeholder without an
    // argument becomes empty text, while an unknown one such as "%d" and a lone "%" stay as
    // written.
    const std::vector<Case> cases{
        {"%lld lỗi, gợi ý %@", {2LL, std::string("Chữ đầu")}, "2 lỗi, gợi ý Chữ đầu"},
        {"%2$@ after %1$lld", {7LL, std::string("x")}, "x after 7"},
        {"100%% done", {}, "100% done"},
        {"-%lld", {-5LL}, "--5"},
        {"%@ and %@", {std::string("a")}, "a and "},
        {"%lld of %lld: %@", {size_t{3}, 7, "x"}, "3 of 7: x"},
        {"50% of %d", {1LL}, "50% of %d"},
        {"trailing %", {}, "trailing %"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(l10n::fill(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(Lookup, FallsBackToTheKeyWithValuesFilledIn) {
    LanguageGuard guard;
    l10n::setLanguage("en");
    EXPECT_TRUE(l10n::isEnglish());
    EXPECT_EQ(l10n::tr("không có trong bảng %lld", {3LL}), "không có trong bảng 3");
    l10n::setLanguage("vi");
    EXPECT_EQ(l10n::language(), "vi");
    EXPECT_EQ(l10n::tr("%lld lỗi, gợi ý %@", {2LL, std::string("Chữ đầu")}),
              "2 lỗi, gợi ý Chữ đầu");
}

TEST(Lookup, EnglishTableIsMergedFromEveryModuleFile) {
    LanguageGuard guard;
    const auto &en = l10n::table("en");
    // One entry from each of two module files.
    ASSERT_TRUE(en.count("Cây non"));
    ASSERT_TRUE(en.count("Tới hạn"));
    l10n::setLanguage("en");
    EXPECT_EQ(l10n::tr("Cây non"), en.at("Cây non"));
    EXPECT_EQ(l10n::tr("%lld lỗi, gợi ý %@", {2LL, std::string("First letters")}),
              "2 errors, hint First letters");
    // Vietnamese needs no table, as each key is already the text to show.
    EXPECT_TRUE(l10n::table("vi").empty());
}

TEST(Tables, ParseRejectsWhatIsNotAnObjectOfTexts) {
    EXPECT_THROW(l10n::parseTable("[]"), std::runtime_error);
    EXPECT_THROW(l10n::parseTable("{\"a\": 1}"), std::runtime_error);
    EXPECT_THROW(l10n::parseTable("{"), std::runtime_error);
    EXPECT_EQ(l10n::parseTable("{\"a\": \"b\"}").at("a"), "b");
}

// Every shipped table reads, and each translation keeps the placeholders of its key: a missing
// or extra placeholder would drop or misplace a value on screen.
TEST(Tables, ShippedTranslationsKeepTheirPlaceholders) {
    const QString root = qEnvironmentVariable("QW_SOURCE_DIR") + "/resources/l10n";
    const auto languages = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // With no languages the loops below would check nothing and the test would pass.
    ASSERT_FALSE(languages.isEmpty());
    const std::regex placeholder(R"(%(?:(\d+)\$)?(lld|@))");
    // Gives each placeholder as position and type: "%lld lỗi, gợi ý %@" becomes {"1:lld", "2:@"}.
    // "%2$@ after %1$lld" gives the same set, so a translation may reorder values if it numbers
    // them; swapping them unnumbered gives {"1:@", "2:lld"} and fails.
    auto kinds = [&](const std::string &s) {
        std::multiset<std::string> out;
        size_t unnumbered = 0;
        for (std::sregex_iterator it(s.begin(), s.end(), placeholder), end; it != end; ++it) {
            std::string pos = (*it)[1].matched ? (*it)[1].str() : std::to_string(++unnumbered);
            out.insert(pos + ":" + (*it)[2].str());
        }
        return out;
    };
    for (const QString &lang : languages) {
        QDir dir(root + "/" + lang);
        for (const QString &name : dir.entryList({"*.json"}, QDir::Files)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // Declared outside the macro, whose statement has a scope of its own, so that the loop
            // below can use it.
            std::map<std::string, std::string, std::less<>> table;
            ASSERT_NO_THROW(table = l10n::parseTable(std::string_view(bytes.data(), bytes.size())))
                << name.toStdString();
            for (const auto &[key, value] : table)
                EXPECT_EQ(kinds(key), kinds(value)) << name.toStdString() << ": " << key;
        }
    }
}

} // namespace
