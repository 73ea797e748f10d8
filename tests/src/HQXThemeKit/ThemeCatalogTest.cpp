/*
 * Tests how a theme catalog is found, read and merged, and then checks the content of the catalog
 * that ships with the kit. The first group writes small catalogs into a temporary folder and loads
 * them with the real kit file, or a missing one, as the fallback. Themes are mostly compared by
 * their list of ids, which shows both which source won and in what order the themes stand. The
 * last group loads the kit file alone and checks ids, texts, contrast and the use of each drawing
 * keyword.
 */
#include "HQXThemeKit/ThemeCatalog.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeJson.h"
#include "HQXThemeKit/ThemeKeywords.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hqxthemekit;
using nlohmann::json;

namespace {

// A copy of the classic theme that differs only in its id and English name, so "a" is named "A".
// The rest stays valid and passes the strict reader.
AppThemeDefinition themeWithId(const char *id) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    t.id = QString::fromUtf8(id);
    t.nameEn = t.id.toUpper();
    return t;
}

QStringList ids(const QList<AppThemeDefinition> &themes) {
    QStringList out;
    for (const auto &t : themes)
        out << t.id;
    return out;
}

// Dumping and parsing again gives a plain json value that a test can damage freely. The schema is
// a json value too, so a case can put the text "1" where a number belongs.
json catalogJson(const QList<AppThemeDefinition> &themes, json schema = 1) {
    json j = json::parse(catalogToJson({1, themes}).dump());
    j["schemaVersion"] = std::move(schema);
    return j;
}

class CatalogFiles : public ::testing::Test {
protected:
    // Each call overwrites the same themes.json, so only the last catalog written can be loaded.
    QString write(const std::string &text) {
        const QString path = dir.filePath(QStringLiteral("themes.json"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(text));
        return path;
    }
    // The parent folder does not exist either, so opening this path fails.
    QString missing() const { return dir.filePath(QStringLiteral("absent/themes.json")); }
    QTemporaryDir dir;
};

TEST_F(CatalogFiles, HostCatalogIsUsedWhenItReads) {
    const auto a = themeWithId("a"), b = themeWithId("b"), c = themeWithId("c");
    // The order c, a, b is not alphabetical, so the check also shows that the file's order is
    // kept.
    const QString host = write(catalogJson({c, a, b}).dump());
    EXPECT_EQ(ids(loadCatalogFiles(host, kitCatalogFile(), {})), QStringList({"c", "a", "b"}));
    // The folder form reads "themes.json" inside the host's folder.
    EXPECT_EQ(ids(AppThemeDefinition::loadCatalog(dir.path(), {})), QStringList({"c", "a", "b"}));
}

TEST_F(CatalogFiles, UnusableHostCatalogFallsThroughToTheKit) {
    // Only the second of two themes is damaged. The whole catalog is still refused, and the good
    // theme "a" must not appear.
    json oneBad = catalogJson({themeWithId("a"), themeWithId("b")});
    oneBad["themes"][1].erase("shadow");
    json noSchema = catalogJson({themeWithId("a")});
    noSchema.erase("schemaVersion");
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty theme list", catalogJson({}).dump()},
        {"one theme without shadow", oneBad.dump()},
        {"schemaVersion missing", noSchema.dump()},
        {"schemaVersion as text", catalogJson({themeWithId("a")}, "1").dump()},
        {"malformed JSON", "{\"schemaVersion\": 1, \"themes\": ["},
        {"not an object", "[]"},
    };
    // The expected result is the kit read without a host file, so the test need not list the kit's
    // ids.
    const auto kit = loadCatalogFiles(std::nullopt, kitCatalogFile(), {});
    for (const auto &c : cases) {
        const QString host = write(c.text);
        EXPECT_EQ(ids(loadCatalogFiles(host, kitCatalogFile(), {})), ids(kit)) << c.what;
    }
    // A schema number other than 1 is no reason to refuse: 99 loads like any other whole number.
    const QString host = write(catalogJson({themeWithId("z")}, 99).dump());
    EXPECT_EQ(ids(loadCatalogFiles(host, kitCatalogFile(), {})), QStringList({"z"}));
}

// Qt takes a plain function pointer as message handler, which cannot capture, so the counter lives
// outside the test and must be reset before use.
int warnings = 0;
void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &) {
    if (type == QtWarningMsg)
        ++warnings;
}

TEST_F(CatalogFiles, NoCatalogAnywhereGivesTheClassicThemeAndSaysSo) {
    warnings = 0;
    const auto previous = qInstallMessageHandler(countWarnings);
    const auto themes = loadCatalogFiles(missing(), missing(), {});
    // Put back before the first ASSERT, because a failing ASSERT leaves the test and would keep
    // the counting handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(themes.size(), 1);
    EXPECT_EQ(themes.first(), AppThemeDefinition::classicFallback());
    EXPECT_EQ(warnings, 1); // the missing kit catalog is logged, not fatal

    // The classic fallback takes part in the merge like a loaded catalog, so extra themes follow
    // it.
    const auto merged = loadCatalogFiles(missing(), missing(), {themeWithId("extra")});
    EXPECT_EQ(ids(merged), QStringList({"classic", "extra"}));
}

TEST(ThemeCatalog, MergeByIdKeepsPositions) {
    const auto a = themeWithId("a"), b = themeWithId("b"), c = themeWithId("c");
    const auto d = themeWithId("d");
    auto b2 = themeWithId("b");
    b2.nameEn = QStringLiteral("B prime");
    // b2 replaces b in place at index 1, while d has a new id and goes to the end.
    const auto merged = mergeThemes({a, b, c}, {d, b2});
    EXPECT_EQ(ids(merged), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(merged[1].nameEn, "B prime");

    auto x2 = themeWithId("x");
    x2.nameEn = QStringLiteral("X prime");
    // Duplicates inside the second list follow the same rule: x is appended, then d, then x2
    // overwrites x at index 1 instead of adding a fourth theme.
    const auto twice = mergeThemes({a}, {themeWithId("x"), d, x2});
    EXPECT_EQ(ids(twice), QStringList({"a", "x", "d"}));
    EXPECT_EQ(twice[1].nameEn, "X prime");

    EXPECT_EQ(mergeThemes({c, a, b}, {}), QList<AppThemeDefinition>({c, a, b}));
}

// The shipped catalog: the classic theme first, then the kit's own themes.
class ShippedCatalog : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the kit file is read again every time.
    QList<AppThemeDefinition> themes = loadCatalogFiles(std::nullopt, kitCatalogFile(), {});
};

TEST_F(ShippedCatalog, ReadsWithUniqueIdsAndClassicFirst) {
    // This must be an ASSERT, since first() below may not be called on an empty list.
    ASSERT_GE(themes.size(), 9);
    EXPECT_EQ(themes.first(), AppThemeDefinition::classicFallback());
    const QStringList all = ids(themes);
    // The set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    for (const auto &t : themes) {
        EXPECT_TRUE(t.altColor.has_value()) << t.id.toStdString();
        EXPECT_FALSE(t.nameVi.isEmpty() || t.nameEn.isEmpty() || t.taglineVi.isEmpty() ||
                     t.taglineEn.isEmpty())
            << t.id.toStdString();
    }
}

TEST_F(ShippedCatalog, EveryPaletteIsReadable) {
    for (const auto &t : themes) {
        // Forcing both values reaches both palettes of a theme, since the one that is not its own
        // comes from altColor.
        for (const bool dark : {false, true}) {
            const auto p = t.resolved(dark, std::nullopt).color;
            const struct {
                const char *pair;
                QString fg, bg;
            } pairs[] = {{"text on bg", p.text, p.bg},
                         {"text on surface", p.text, p.surface},
                         {"onAccent on accent", p.onAccent, p.accent}};
            // 4.5 is the WCAG AA minimum for normal text.
            for (const auto &c : pairs)
                EXPECT_GE(ThemeContrastChecker::contrastRatio(c.fg, c.bg), 4.5)
                    << t.id.toStdString() << (dark ? " dark " : " light ") << c.pair;
        }
    }
}

TEST_F(ShippedCatalog, UsesEveryLookTheKitDraws) {
    QSet<QString> patterns, corners, tabs, borders, shadows;
    bool glass = false;
    for (const auto &t : themes) {
        patterns << t.deco.bgLayer;
        corners << t.deco.cornerDeco;
        tabs << t.shape.tabStyle;
        borders << t.border.style;
        shadows << t.shadow.style;
        // One theme must have both the glass card and the blur; two themes with one each do not
        // count.
        glass = glass || (t.shape.cardVariant == u"glass" && t.deco.usesBlur);
    }
    // Checks one direction only: each keyword must be used by some theme. A theme that uses a word
    // outside the keyword list is not noticed here.
    const auto check = [](const QSet<QString> &used, const auto &wanted, const char *what) {
        for (const auto &k : wanted)
            EXPECT_TRUE(used.contains(QString::fromUtf8(k.data(), qsizetype(k.size()))))
                << what << " " << k;
    };
    check(patterns, keywords::backgroundPatterns, "pattern");
    check(corners, keywords::cornerDecorations, "corner decoration");
    check(tabs, keywords::tabStyles, "tab style");
    check(borders, keywords::borderStyles, "border style");
    check(shadows, keywords::shadowStyles, "shadow style");
    EXPECT_TRUE(glass);
}

} // namespace
