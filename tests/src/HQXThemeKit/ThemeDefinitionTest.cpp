/*
 * Tests one theme as data: its JSON form, its resolved light and dark variants, the fonts it
 * yields, its localized texts and its colours. Nearly all cases start from the built-in classic
 * theme and change a single thing, so a failure points at that one field. The JSON tests write a
 * theme, read it back and then damage the text form in many ways. The others call the theme's
 * methods directly, without an engine or a window.
 */
#include "HQXThemeKit/ThemeDefinition.h"
#include "HQXThemeKit/ThemeJson.h"
#include "HQXThemeKit/ThemeLocalization.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hqxthemekit;
using nlohmann::json;

namespace {

// Going through text gives the plain json type that the reader takes and the cases can edit,
// whatever type the writer returns.
json classicJson() {
    return json::parse(themeToJson(AppThemeDefinition::classicFallback()).dump());
}

TEST(ThemeJson, RoundTripKeepsEveryField) {
    const auto &classic = AppThemeDefinition::classicFallback();
    const auto back = themeFromJson(classicJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, classic);

    // A missing second palette is written as no key at all, not as null, and reads back as an
    // empty optional.
    AppThemeDefinition noAlt = classic;
    noAlt.altColor.reset();
    const auto written = themeToJson(noAlt);
    EXPECT_FALSE(written.contains("altColor"));
    // A plain json object sorts its keys, which would put "border" before "id". Finding "id" first
    // shows that the writer keeps its own order.
    EXPECT_EQ(written.begin().key(), "id");
    EXPECT_EQ(themeFromJson(json::parse(written.dump())), noAlt);
}

// Each row makes one edit to a valid theme and says whether it may still be read. Only altColor
// may be absent or null, but if it is present it must be complete. Types are not converted, except
// that a whole number may stand where a fraction is expected.
TEST(ThemeJson, StrictReading) {
    const struct {
        const char *what;
        std::function<void(json &)> edit;
        bool decodes;
    } cases[] = {
        {"altColor absent", [](json &j) { j.erase("altColor"); }, true},
        {"altColor null", [](json &j) { j["altColor"] = nullptr; }, true},
        {"unknown key ignored", [](json &j) { j["sparkle"] = 3; }, true},
        {"integer titleScale", [](json &j) { j["font"]["titleScale"] = 1; }, true},
        {"deco missing", [](json &j) { j.erase("deco"); }, false},
        {"shadow missing", [](json &j) { j.erase("shadow"); }, false},
        {"id null", [](json &j) { j["id"] = nullptr; }, false},
        {"nested key missing", [](json &j) { j["color"].erase("glassTint"); }, false},
        {"altColor incomplete", [](json &j) { j["altColor"].erase("bg"); }, false},
        {"number as string", [](json &j) { j["radius"]["card"] = "20"; }, false},
        {"bool as number", [](json &j) { j["isDark"] = 0; }, false},
        {"number as bool", [](json &j) { j["border"]["width"] = true; }, false},
        {"string as number", [](json &j) { j["shape"]["tabStyle"] = 1; }, false},
        {"object as array", [](json &j) { j["font"] = json::array(); }, false},
        {"usesBlur null", [](json &j) { j["deco"]["usesBlur"] = nullptr; }, false},
    };
    for (const auto &c : cases) {
        // A fresh copy for each row, so that edits do not add up.
        json j = classicJson();
        c.edit(j);
        QString error;
        const auto theme = themeFromJson(j, &error);
        EXPECT_EQ(theme.has_value(), c.decodes) << c.what;
        // The error text is checked only for refused themes; the test says nothing about it after
        // a success.
        if (!c.decodes) {
            EXPECT_FALSE(error.isEmpty()) << c.what;
        }
    }
    json j = classicJson();
    j["font"]["titleScale"] = 1;
    // Decoding alone is not enough: the integer 1 must also arrive as the value 1.0, and an erased
    // palette must stay empty instead of being filled in.
    EXPECT_EQ(themeFromJson(j)->font.titleScale, 1.0);
    j.erase("altColor");
    EXPECT_FALSE(themeFromJson(j)->altColor.has_value());
}

AppThemeDefinition lightWithAlt() {
    return AppThemeDefinition::classicFallback();
}

TEST(ThemeDefinition, Resolved) {
    const AppThemeDefinition light = lightWithAlt();
    // An empty option means "leave as it is", and forcing light on a theme that is already light
    // changes nothing either.
    EXPECT_EQ(light.resolved(std::nullopt, std::nullopt), light);
    EXPECT_EQ(light.resolved(false, std::nullopt), light);

    // Turning dark copies altColor into color and sets the flag, while fonts and decoration are
    // kept.
    const AppThemeDefinition dark = light.resolved(true, std::nullopt);
    EXPECT_TRUE(dark.isDark);
    EXPECT_EQ(dark.color, *light.altColor);
    EXPECT_EQ(dark.altColor, light.altColor); // the second palette stays as it was
    EXPECT_EQ(dark.font, light.font);
    EXPECT_EQ(dark.deco, light.deco);

    // With no second palette the flag still turns dark but the colours stay, so isDark alone does
    // not promise dark colours.
    AppThemeDefinition noAlt = light;
    noAlt.altColor.reset();
    const AppThemeDefinition forced = noAlt.resolved(true, std::nullopt);
    EXPECT_TRUE(forced.isDark);
    EXPECT_EQ(forced.color, light.color);

    AppThemeDefinition mono = light.resolved(std::nullopt, QStringLiteral("mono"));
    EXPECT_EQ(mono.font.titleFamily, "mono");
    // Putting the old family back must give the original theme again, which proves that the font
    // override touched no other field.
    mono.font.titleFamily = light.font.titleFamily;
    EXPECT_EQ(mono, light);

    // A dark theme forced light takes its light second palette.
    AppThemeDefinition darkTheme = dark;
    darkTheme.altColor = light.color;
    const auto back = darkTheme.resolved(false, std::nullopt);
    EXPECT_FALSE(back.isDark);
    EXPECT_EQ(back.color, light.color);
}

// The pixel size is size times scale, times the title scale only for a title without an explicit
// design, then rounded. Rounding happens once, at the end: in the last row 12.5 × 1.2 gives 15,
// while rounding 12.5 to 13 first would give 15.6 and so 16.
TEST(ThemeDefinition, FontSizesByRole) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    t.font.titleFamily = QStringLiteral("rounded");
    t.font.bodyFamily = QStringLiteral("system");
    t.font.titleScale = 1.2;
    using D = ThemeFontDesign;
    using R = ThemeFontRole;
    const struct {
        double size, scale;
        std::optional<D> design;
        R role;
        int pixels;
        D expectDesign;
    } cases[] = {
        {20, 1, std::nullopt, R::title, 24, D::rounded}, // title scale applies
        {20, 1, D::serif, R::title, 20, D::serif},       // explicit design switches it off
        {20, 1, std::nullopt, R::body, 20, D::standard},
        {13, 1.1, std::nullopt, R::body, 14, D::standard}, // 14.3
        {15, 0.9, std::nullopt, R::body, 14, D::standard}, // 13.5 rounds away from zero
        {14.49, 1, std::nullopt, R::body, 14, D::standard},
        {14.5, 1, std::nullopt, R::body, 15, D::standard},
        {10, 1.25, std::nullopt, R::title, 15, D::rounded}, // 12.5 × 1.2 = 15
    };
    for (const auto &c : cases) {
        const auto spec = t.fontSpec(c.size, c.scale, QFont::Medium, c.design, c.role);
        EXPECT_EQ(spec.pixelSize, c.pixels) << c.size << " x " << c.scale;
        EXPECT_EQ(spec.design, c.expectDesign) << c.size << " x " << c.scale;
        EXPECT_EQ(spec.weight, QFont::Medium);
        EXPECT_FALSE(spec.italic);
    }
    // The QFont must carry the same result as the spec: 20 × 1 × 1.2 = 24 pixels.
    const QFont f = t.scaledFont(20, 1, QFont::Bold, std::nullopt, R::title);
    EXPECT_EQ(f.pixelSize(), 24);
    EXPECT_EQ(f.weight(), QFont::Bold);
}

// Handwriting has no design of its own; it is shown as an italic serif. An explicit design
// replaces both parts, so the slant must go along with the serif.
TEST(ThemeDefinition, HandwritingIsItalicSerifOnlyWithoutDesign) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    t.font.bodyFamily = QStringLiteral("handwriting");
    const auto plain = t.fontSpec(14, 1, QFont::Normal, std::nullopt, ThemeFontRole::body);
    EXPECT_TRUE(plain.italic);
    EXPECT_EQ(plain.design, ThemeFontDesign::serif);
    EXPECT_TRUE(t.scaledFont(14, 1, QFont::Normal, std::nullopt, ThemeFontRole::body).italic());
    const auto rounded =
        t.fontSpec(14, 1, QFont::Normal, ThemeFontDesign::rounded, ThemeFontRole::body);
    EXPECT_FALSE(rounded.italic);
    EXPECT_EQ(rounded.design, ThemeFontDesign::rounded);
}

// Matching is by exact text. Another letter case, a leading space or an unknown word gives the
// standard design, not an error.
TEST(ThemeDefinition, DesignKeywordsAreExact) {
    const struct {
        const char *family;
        ThemeFontDesign design;
    } cases[] = {
        {"serif", ThemeFontDesign::serif},     {"handwriting", ThemeFontDesign::serif},
        {"rounded", ThemeFontDesign::rounded}, {"mono", ThemeFontDesign::monospaced},
        {"system", ThemeFontDesign::standard}, {"Serif", ThemeFontDesign::standard},
        {" serif", ThemeFontDesign::standard}, {"", ThemeFontDesign::standard},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppThemeDefinition::design(QString::fromUtf8(c.family)), c.design) << c.family;
}

TEST(ThemeDefinition, LocalizedNameFollowsTheSwitch) {
    // The provider is global to the process, and the lambda below refers to a local variable. It
    // must be put back before the test ends, or later reads would call into a variable that is
    // gone. The checks are all EXPECT, so the last line is reached even when one fails.
    const auto saved = ThemeLocalization::isEnglishProvider;
    bool english = true;
    ThemeLocalization::isEnglishProvider = [&] { return english; };
    const auto &classic = AppThemeDefinition::classicFallback();
    EXPECT_EQ(classic.localizedName(), "Classic");
    EXPECT_EQ(classic.localizedTagline(), "Warm paper, terracotta ink and calm typography");
    english = false; // asked anew on every read
    EXPECT_EQ(classic.localizedName(), QStringLiteral("Cổ điển"));
    ThemeLocalization::isEnglishProvider = saved;
}

// The tokens hold colours as text; these values are the classic theme's hex digits pair by pair,
// so B8 is red, 52 green and 3A blue for the accent.
TEST(ThemeDefinition, ColourAccessorsConvertTokens) {
    const auto &c = AppThemeDefinition::classicFallback().color;
    EXPECT_EQ(c.accentColor(), QColor(0xB8, 0x52, 0x3A));
    EXPECT_EQ(c.onAccentColor(), QColor(Qt::white));
    EXPECT_EQ(c.glassTintColor(), QColor(0xFF, 0xFD, 0xF9));
}

} // namespace
