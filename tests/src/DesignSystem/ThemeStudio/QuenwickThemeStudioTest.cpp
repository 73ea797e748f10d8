/*
 * Checks the theme studio's preview at three levels: the formatted typing line built from a theme,
 * the chip geometry, and the whole page inside a scene host. The first two tests call plain
 * functions on themes that themeWith derives from the classic fallback, so they need no engine.
 * The page test runs over a ThemeEngine whose settings live in a temporary directory; it selects a
 * theme and switches the appearance mode on the engine, then reads the result back from the
 * studio's widgets.
 */
#include "DesignSystem/QuenwickThemeStudio.h"
#include "DesignSystem/QuenwickThemeStudioPreview.h"
#include "HQXThemeKit/LivePreviewBanner.h"
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemeStudioView.h"
#include "HQXThemeKit/TitleFontSection.h"

#include <QApplication>
#include <QFontInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace designsystem;
using hqxthemekit::AppThemeDefinition;
using hqxthemekit::colorFromHex;

namespace {

// Starts from the classic fallback and lets the callback overwrite fields, so a test names just
// the values it depends on and the rest keep the fallback's.
AppThemeDefinition themeWith(auto &&change) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    change(t);
    return t;
}

} // namespace

TEST(QuenwickThemeStudio, TypingLineRunsInOrderWithTheirStates) {
    const AppThemeDefinition t = themeWith([](AppThemeDefinition &d) {
        d.color.text = "#111111";
        d.color.warning = "#AA7700";
        d.color.danger = "#CC0000";
        d.color.accent = "#0044CC";
        d.color.textSecondary = "#777777";
        d.font.bodyFamily = "handwriting";
        // The handwriting family and this scale are set so that either one leaking into the typing
        // line would show in the font checks below: 21 px × 1.4 would be 29.4.
        d.font.titleScale = 1.4;
    });
    const TypingPreviewLine line = typingPreview(t, 1.5);
    EXPECT_EQ(line.text, "the eaxrly bird");
    // The run lengths 4 + 2 + 1 + 1 + 7 add up to the line's 15 characters, so each character
    // belongs to a run. A null bg means the run must carry no background brush.
    struct Run {
        const char *text;
        const char *fg;
        const char *bg;
        double bgAlpha;
    } runs[] = {{"the ", "#111111", nullptr, 0},
                {"ea", "#AA7700", nullptr, 0},
                {"x", "#CC0000", "#CC0000", 0.18},
                {"r", "#111111", "#0044CC", 0.28},
                {"ly bird", "#777777", nullptr, 0}};
    // Stops on a wrong count, because the loop indexes formats 0 to 4.
    ASSERT_EQ(line.formats.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(runs[i].text);
        const QTextLayout::FormatRange &r = line.formats[i];
        EXPECT_EQ(line.text.mid(r.start, r.length), runs[i].text);
        EXPECT_EQ(r.format.foreground().color(), QColor(runs[i].fg));
        if (runs[i].bg) {
            const QColor bg = r.format.background().color();
            // rgb() leaves the opacity out, so color and alpha are compared separately.
            EXPECT_EQ(bg.rgb(), QColor(runs[i].bg).rgb());
            EXPECT_NEAR(bg.alphaF(), runs[i].bgAlpha, 0.01);
        } else {
            EXPECT_EQ(r.format.background().style(), Qt::NoBrush);
        }
    }
    // Monospaced at 14 × k, never italic, never title-scaled, whatever the body family.
    EXPECT_EQ(line.font.pixelSize(), 21);
    EXPECT_FALSE(line.font.italic());
    // QFontInfo reports the font that was actually matched, not the one requested, so this needs
    // Noto Sans Mono to be available to the application.
    EXPECT_EQ(QFontInfo(line.font).family(), "Noto Sans Mono");
}

TEST(QuenwickThemeStudio, ChipRadiiAndOutline) {
    const double k = 1.5;
    struct Case {
        const char *name;
        double chip;
        double width;
        double radius;
        double outline;
    } cases[] = {{"chip 20 capped at 12", 20, 1, 12 * k, 0.8}, {"chip 8 kept", 8, 2, 8 * k, 1.4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = themeWith([&](AppThemeDefinition &d) {
            d.radius.chip = c.chip;
            d.border.width = c.width;
        });
        const TypingChipStyle st = typingChipStyle(t, k);
        EXPECT_DOUBLE_EQ(st.radius, c.radius);
        EXPECT_NEAR(st.outlineWidth, c.outline, 1e-9);
        EXPECT_NEAR(st.fill.alphaF(), 0.94, 0.01);
    }
    const auto round = themeWith([](AppThemeDefinition &d) { d.radius.button = 20; });
    // The action chip has a cap of its own: a button radius of 20 gives 14 × 1.5 = 21, not 30.
    EXPECT_DOUBLE_EQ(hqxthemekit::actionChipRadius(round, k), 14 * k);
}

class QuenwickThemeStudioPage : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<QSettings>(tmp.filePath("s.ini"), QSettings::IniFormat);
        engine = std::make_unique<hqxthemekit::ThemeEngine>(
            std::nullopt, hqxthemekit::ThemeEngineConfig{"S", "quenwick", {}}, settings.get(),
            tmp.filePath("wall"));
    }
    // Members are destroyed in reverse order, so the engine goes before the settings it was given
    // as a raw pointer, and the directory that holds both their files goes last.
    QTemporaryDir tmp;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<hqxthemekit::ThemeEngine> engine;
    hqxthemekit::SystemColorScheme scheme;
};

TEST_F(QuenwickThemeStudioPage, PreviewCardNoteAndPlacement) {
    engine->selectTheme("notebook"); // a handwriting title family
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded);
        auto *page = new QuenwickThemeStudio(*engine, &scheme, embedded);
        hqxthemekit::ThemedSceneHost host(*engine, &scheme, page);
        host.resize(1200, 900);
        host.show();
        QApplication::processEvents();
        hqxthemekit::ThemeStudioView *studio = page->studio();
        EXPECT_EQ(studio->embedded(), embedded);
        // A copy taken before the mode switch; it does not follow the engine, so the dark checks
        // ask the studio for its live theme again.
        const AppThemeDefinition live = studio->liveTheme();
        EXPECT_EQ(studio->titleText()->currentFont().pixelSize(),
                  live.fontSpec(embedded ? 22 : 30, 1, QFont::Bold, std::nullopt,
                                hqxthemekit::ThemeFontRole::title)
                      .pixelSize);
        EXPECT_EQ(studio->titleFontSection()->note()->text(),
                  "Phông chữ tiêu đề chỉ áp dụng cho tiêu đề mục; phần gõ tiếng Anh luôn giữ "
                  "phông đơn cách chuẩn xác.");

        auto *card = qobject_cast<QuenwickPreviewCard *>(studio->previewBanner()->sample());
        ASSERT_NE(card, nullptr);
        // The title is italic in the handwriting family; the typing line stays upright mono.
        EXPECT_TRUE(card->title()->currentFont().italic());
        EXPECT_FALSE(card->typingChip()->line().font.italic());
        EXPECT_EQ(card->title()->currentColor(), colorFromHex(live.color.text));
        // It follows the live theme.
        engine->setAppearanceMode(hqxthemekit::ThemeAppearanceMode::dark);
        EXPECT_EQ(card->title()->currentColor(), colorFromHex(studio->liveTheme().color.text));
        EXPECT_EQ(card->typingChip()->line().formats[0].format.foreground().color(),
                  colorFromHex(studio->liveTheme().color.text));
        // The engine is shared by both passes of the loop; without this the standalone page would
        // start in dark mode.
        engine->setAppearanceMode(hqxthemekit::ThemeAppearanceMode::themeDefault);
    }
}
