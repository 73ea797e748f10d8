/*
 * Drives the theme studio page as a user would, with clicks, slider moves and key presses, and
 * checks both what the widgets show and what the engine holds afterwards. The fixture gives each
 * of its tests a fresh engine backed by an INI file and a wallpaper path in a temporary folder. A
 * test first sets up the engine, then calls open(), which builds a studio on that engine inside a
 * new host, and finally acts on it through the click helpers, which let pending events run before
 * anything is read. Since the engine's state lives outside the studio, a test can reopen the page
 * or build a second engine on the same storage. A separate test covers the scaling done while
 * decoding pictures.
 */
#include "HQXThemeKit/ThemeStudioView.h"
#include "HQXThemeKit/DefaultThemePreview.h"
#include "HQXThemeKit/LivePreviewBanner.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/StressTestMatrix.h"
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeLayers.h"
#include "HQXThemeKit/ThemeMiniMockup.h"
#include "HQXThemeKit/ThemeSelectorGrid.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "HQXThemeKit/TitleFontSection.h"
#include "HQXThemeKit/WallpaperSection.h"
#include "Platform/AdaptiveGridLayout.h"
#include "Platform/ImageFileChooser.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace hqxthemekit;

namespace {

// A studio in a window-like host: the engine's resolved theme in force, a fixed UI scale.
class ThemeStudio : public ::testing::Test {
protected:
    // The settings must exist before makeEngine(), which hands the engine a plain pointer to them.
    void SetUp() override {
        settings = std::make_unique<QSettings>(tmp.filePath("s.ini"), QSettings::IniFormat);
        engine = makeEngine();
    }
    // The host goes while the engine and colour scheme it was given are still alive. Clearing the
    // current chooser matters because a test may have installed one from its own stack, and that
    // object is already gone when this runs.
    void TearDown() override {
        host.reset();
        platform::ImageFileChooser::setCurrent(nullptr);
    }
    // Each call reads the same settings object and the same wallpaper path, so a second engine
    // starts from whatever the first one stored.
    std::unique_ptr<ThemeEngine> makeEngine() {
        return std::make_unique<ThemeEngine>(std::nullopt, ThemeEngineConfig{"S", "quenwick", {}},
                                             settings.get(), tmp.filePath("wall"));
    }
    // Shows a new studio and returns it for the test to act on. The previous host is destroyed
    // once the new one is built, so pointers taken from an earlier studio must not be used after
    // another call. Engine changes made beforehand are already in force when the page is first
    // laid out.
    ThemeStudioView *open(bool embedded, QSize size = {1100, 900}, double k = 1.0,
                          std::optional<QString> note = std::nullopt) {
        auto *studio = new ThemeStudioView(*engine, &scheme, embedded, note);
        host = std::make_unique<ThemedSceneHost>(*engine, &scheme, studio);
        host->setUiScale(k);
        host->resize(size);
        host->show();
        settle();
        return studio;
    }
    // Handling an event can post further ones, such as a layout request after a widget is shown,
    // so several rounds run before geometry or text is read.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // A null point stands for the centre of the widget, and QPoint(0, 0) is null too, so the exact
    // top left corner cannot be asked for. The events go straight to the widget, so it need not be
    // scrolled into view.
    static void click(QWidget *w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }
    // The rectangles are read at the time of the click, so they match the control's present size
    // and scale. The index is not checked and must name an existing segment.
    static void clickSegment(Segmented *control, int index) {
        click(control, control->segmentRectsNow()[index].center().toPoint());
    }
    // The picture is one flat colour; callers only need a real PNG of a known size. The file
    // disappears with the temporary folder at the end of the test.
    QString writePng(const QString &name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = tmp.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // Members are destroyed in reverse order, so the folder must stay first: QSettings writes its
    // pending changes when it is destroyed and still needs the folder then. In the same way the
    // engine goes before the settings it points to, and the host before the engine.
    QTemporaryDir tmp;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ThemeEngine> engine;
    SystemColorScheme scheme;
    std::unique_ptr<ThemedSceneHost> host;
};

} // namespace

TEST_F(ThemeStudio, TitleSizeAndPageWidthByPlacement) {
    // A scale other than 1 shows up any size that forgets to multiply by it. Here the standalone
    // limit is 1120 × 1.25 = 1400 and the embedded padding is 24 × 1.25 = 30.
    const double k = 1.25;
    const AppThemeDefinition &t = engine->resolvedTheme(std::nullopt, scheme.scheme());
    {
        // The window is wider than the 1400 limit, which leaves about 300 free on each side; a
        // narrower window would never reach the limit.
        ThemeStudioView *studio = open(false, {2000, 900}, k);
        EXPECT_EQ(studio->titleText()->currentFont().pixelSize(),
                  t.fontSpec(30, k, QFont::Bold, std::nullopt, ThemeFontRole::title).pixelSize);
        // Standalone: at most 1120 × k wide, centred in a wider window.
        QWidget *content = studio->content();
        EXPECT_EQ(content->width(), int(1120 * k));
        // The margins are measured in the studio's coordinates. The vertical scroll bar can take
        // room on the right only, so the two may differ by its width, plus 2 for rounding.
        const int left = content->mapTo(studio, QPoint(0, 0)).x();
        const int right = studio->width() - (left + content->width());
        EXPECT_NEAR(left, right, studio->scrollContainer()->verticalScrollBar()->width() + 2);
    }
    {
        ThemeStudioView *studio = open(true, {2000, 900}, k);
        EXPECT_EQ(studio->titleText()->currentFont().pixelSize(),
                  t.fontSpec(22, k, QFont::Bold, std::nullopt, ThemeFontRole::title).pixelSize);
        // Embedded: the content fills the width inside its 24 × k padding.
        EXPECT_GT(studio->content()->width(), 1800);
        EXPECT_EQ(studio->content()->mapTo(studio, QPoint(0, 0)).x(), int(std::round(24 * k)));
    }
}

TEST_F(ThemeStudio, TabsSwapTheFourSectionsForTheMatrix) {
    ThemeStudioView *studio = open(false);
    QWidget *sections[] = {studio->themeSelectorGrid(), studio->appearanceSection(),
                           studio->wallpaperSection(), studio->titleFontSection()};
    for (QWidget *s : sections)
        EXPECT_TRUE(s->isVisible());
    // The four sections stand in their order.
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(sections[i - 1]->mapTo(studio, QPoint()).y(),
                  sections[i]->mapTo(studio, QPoint()).y());
    // The matrix is built on first use, so callers must expect null until the contrast tab has
    // been opened.
    EXPECT_EQ(studio->stressTestMatrix(), nullptr);

    clickSegment(studio->tabs(), 1);
    EXPECT_EQ(studio->mode(), ThemeStudioView::contrastCheck);
    ASSERT_NE(studio->stressTestMatrix(), nullptr);
    EXPECT_TRUE(studio->stressTestMatrix()->isVisible());
    for (QWidget *s : sections)
        EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(studio->titleText()->isVisible());
    EXPECT_TRUE(studio->previewBanner()->isVisible());
    EXPECT_TRUE(studio->tabs()->isVisible());
    EXPECT_GT(studio->stressTestMatrix()->mapTo(studio, QPoint()).y(),
              studio->tabs()->mapTo(studio, QPoint()).y());

    clickSegment(studio->tabs(), 0);
    EXPECT_EQ(studio->mode(), ThemeStudioView::customise);
    for (QWidget *s : sections)
        EXPECT_TRUE(s->isVisible());
    // Going back hides the matrix but keeps it, so the pointer is still valid here, unlike before
    // the first visit.
    EXPECT_FALSE(studio->stressTestMatrix()->isVisible());
}

// The mode is followed from the control to the engine, then to the stored setting, and back out to
// the banner and its badge.
TEST_F(ThemeStudio, AppearanceModeRedrawsThePreviewAndIsStored) {
    engine->selectTheme("classic"); // light, with a dark palette
    ThemeStudioView *studio = open(false);
    LivePreviewBanner *banner = studio->previewBanner();
    EXPECT_EQ(banner->modeBadge()->text(), "Bản Sáng");

    clickSegment(studio->appearanceControl(), 3); // "Tối"
    EXPECT_EQ(engine->appearanceMode(), ThemeAppearanceMode::dark);
    // The key starts with the prefix given in the engine's configuration, "quenwick". Changing
    // either the prefix or the rest of the key would lose modes already stored.
    EXPECT_EQ(settings->value("quenwick_appearance_mode_v1").toString(), "dark");
    EXPECT_TRUE(banner->liveTheme().isDark);
    // The alternative palette is optional and is dereferenced here without a check, so the theme
    // chosen above has to have one.
    EXPECT_EQ(banner->liveTheme().color, *engine->current().altColor);
    EXPECT_EQ(banner->modeBadge()->text(), "Bản Tối");
    // The sample inside the banner draws with the live theme.
    auto *sample = qobject_cast<DefaultThemePreview *>(banner->sample());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->title()->currentColor(), colorFromHex(engine->current().altColor->text));

    // Going back to the theme's own form is a mode of its own, not the same as forcing light:
    // classic looks light in both, and only the engine's mode tells them apart.
    clickSegment(studio->appearanceControl(), 0); // "Theo chủ đề"
    EXPECT_EQ(engine->appearanceMode(), ThemeAppearanceMode::themeDefault);
    EXPECT_FALSE(banner->liveTheme().isDark);
    EXPECT_EQ(banner->modeBadge()->text(), "Bản Sáng");

    // A dark theme forced light flips the badge at once.
    engine->selectTheme("aurora");
    // No events are processed between the selection and this check, so the banner has to follow
    // the engine within the call itself.
    EXPECT_EQ(banner->modeBadge()->text(), "Bản Tối");
    clickSegment(studio->appearanceControl(), 2); // "Sáng"
    EXPECT_EQ(banner->modeBadge()->text(), "Bản Sáng");
}

TEST_F(ThemeStudio, TileFontAndScrimChoicesSurviveARestart) {
    // The encoded bytes are kept, not a decoded image, so that the comparison at the end shows the
    // engine stores the file unchanged.
    const QByteArray picture = [&] {
        QFile f(writePng("w.png", {40, 30}, Qt::darkGreen));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The wallpaper is set before the page opens because the scrim slider, used further down, is
    // hidden while there is none.
    ASSERT_TRUE(engine->setWallpaper(picture));
    ThemeStudioView *studio = open(false);

    // This list and the tile pointers are used again after clicks, which relies on the grid
    // updating its tiles in place instead of building new ones on a selection.
    const QList<ThemeTile *> &tiles = studio->themeSelectorGrid()->tiles();
    ASSERT_EQ(tiles.size(), engine->themes().size());
    ThemeTile *neon = nullptr;
    for (ThemeTile *t : tiles)
        if (t->themeId() == "neon")
            neon = t;
    ASSERT_NE(neon, nullptr);
    click(neon);
    EXPECT_EQ(engine->current().id, "neon");
    EXPECT_TRUE(neon->isSelectedTile());
    EXPECT_TRUE(neon->radioDot()->isSelected());
    EXPECT_TRUE(neon->miniature()->isSelected());
    // Every tile is checked, not only the clicked one, so a previous choice that stays marked is
    // caught.
    for (ThemeTile *t : tiles) {
        SCOPED_TRACE(t->themeId().toStdString());
        EXPECT_EQ(t->isSelectedTile(), t == neon);
    }

    FontTile *serif = studio->titleFontSection()->tiles()[1];
    ASSERT_EQ(serif->preset(), ThemeTitleFontPreset::serif);
    click(serif);
    EXPECT_EQ(engine->titleFontPreset(), ThemeTitleFontPreset::serif);
    EXPECT_TRUE(serif->isSelectedTile());
    EXPECT_FALSE(studio->titleFontSection()->tiles()[0]->isSelectedTile());
    // Every tile's name now uses a serif title face, the preview too.
    for (ThemeTile *t : tiles)
        EXPECT_EQ(t->miniature()->candidate().font.titleFamily, "serif");
    EXPECT_EQ(studio->liveTheme().font.titleFamily, "serif");

    WallpaperSection *wall = studio->wallpaperSection();
    ASSERT_TRUE(wall->scrimSlider()->isVisible());
    EXPECT_EQ(wall->scrimPercentText()->text(), "68%");
    // The expected values fit a scrim of 0.40 + value / 1000: the minimum gives 40%, the maximum
    // 90%, and 150 gives 0.40 + 0.15 = 0.55. The last value lies inside the range, so the restart
    // below cannot pass with a mere end stop.
    wall->scrimSlider()->setValue(wall->scrimSlider()->maximum());
    EXPECT_DOUBLE_EQ(engine->wallpaperScrim(), 0.9);
    EXPECT_EQ(wall->scrimPercentText()->text(), "90%");
    wall->scrimSlider()->setValue(wall->scrimSlider()->minimum());
    EXPECT_EQ(wall->scrimPercentText()->text(), "40%");
    wall->scrimSlider()->setValue(150);
    EXPECT_DOUBLE_EQ(engine->wallpaperScrim(), 0.55);

    // Closing the page first leaves nothing that could write to the engine any more. The second
    // engine shares the settings object, so this checks what an engine loads at construction, not
    // a fresh reading of the INI file.
    host.reset();
    const auto again = makeEngine();
    EXPECT_EQ(again->current().id, "neon");
    EXPECT_EQ(again->titleFontPreset(), ThemeTitleFontPreset::serif);
    EXPECT_DOUBLE_EQ(again->wallpaperScrim(), 0.55);
    EXPECT_EQ(again->wallpaperData(), picture);
}

TEST_F(ThemeStudio, StoredScrimOutsideTheSliderShowsAsItIs) {
    // The engine takes any bytes without decoding them; whether they are a picture only matters to
    // the thumbnail.
    ASSERT_TRUE(engine->setWallpaper("not an image"));
    engine->setWallpaperScrim(0.35);
    ThemeStudioView *studio = open(false);
    WallpaperSection *wall = studio->wallpaperSection();
    EXPECT_EQ(wall->scrimPercentText()->text(), "35%");
    // 0.35 lies below the slider's lowest position, 0.40, so the handle rests at 0 while the text
    // tells the true value. If placing the handle counted as a user's change, the engine would end
    // up at 0.40.
    EXPECT_EQ(wall->scrimSlider()->value(), 0);
    // Showing it wrote nothing back.
    EXPECT_DOUBLE_EQ(engine->wallpaperScrim(), 0.35);
    // Bytes that are no picture: the placeholder, with the remove button and the slider.
    EXPECT_FALSE(wall->thumbnail()->showsPicture());
    EXPECT_TRUE(wall->removeButton()->isVisible());
    EXPECT_TRUE(wall->scrimBlock()->isVisible());
}

TEST_F(ThemeStudio, ImportShowsThePictureAndFailuresTheirMessages) {
    // A chooser with no path acts like a dialog the user cancelled. Later steps give it a path to
    // stand for the chosen file, so no real dialog is involved.
    platform::FixedImageFileChooser chooser(std::nullopt);
    platform::ImageFileChooser::setCurrent(&chooser);
    ThemeStudioView *studio = open(false);
    WallpaperSection *wall = studio->wallpaperSection();
    EXPECT_FALSE(wall->thumbnail()->showsPicture());
    EXPECT_FALSE(wall->removeButton()->isVisible());
    EXPECT_FALSE(wall->scrimBlock()->isVisible());

    // Cancelled: nothing changes.
    click(wall->chooseButton());
    EXPECT_FALSE(engine->wallpaperData());
    EXPECT_FALSE(studio->showFileImporter());

    // An unreadable file: a message, the engine untouched.
    for (const QString &bad : {tmp.filePath("missing.png"), tmp.path()}) {
        SCOPED_TRACE(bad.toStdString());
        // The first path does not exist and the second is a folder; both must end in the same
        // message, so neither case may slip through as an empty picture.
        chooser.setPath(bad);
        click(wall->chooseButton());
        EXPECT_EQ(studio->wallpaperError(), "Chưa đọc được ảnh đã chọn.");
        EXPECT_TRUE(wall->errorText()->isVisible());
        EXPECT_EQ(wall->errorText()->text(), "Chưa đọc được ảnh đã chọn.");
        EXPECT_EQ(wall->errorText()->currentColor(), colorFromHex(studio->theme().color.danger));
        EXPECT_FALSE(engine->wallpaperData());
    }

    // A good one: stored whole, shown, the message gone.
    const QString png = writePng("big.png", {1600, 900}, Qt::darkBlue);
    chooser.setPath(png);
    click(wall->chooseButton());
    EXPECT_FALSE(studio->wallpaperError());
    EXPECT_FALSE(wall->errorText()->isVisible());
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The full file is compared, so scaling the picture down for the thumbnail must not touch what
    // is stored.
    EXPECT_EQ(engine->wallpaperData(), f.readAll());
    EXPECT_TRUE(wall->thumbnail()->showsPicture());
    EXPECT_TRUE(wall->removeButton()->isVisible());
    EXPECT_TRUE(wall->scrimBlock()->isVisible());

    // A failed read stays shown after a removal.
    chooser.setPath(tmp.filePath("missing.png"));
    click(wall->chooseButton());
    // The removal itself succeeds, as the next two checks show; the message left over belongs to
    // the read before it, and a removal does not clear that.
    click(wall->removeButton());
    EXPECT_FALSE(engine->wallpaperData());
    EXPECT_FALSE(wall->removeButton()->isVisible());
    EXPECT_EQ(studio->wallpaperError(), "Chưa đọc được ảnh đã chọn.");

    // A data folder that cannot take the file: the save fails and says so.
    ASSERT_TRUE(QDir().mkpath(engine->wallpaperFilePath() + "/blocker"));
    chooser.setPath(png);
    click(wall->chooseButton());
    EXPECT_EQ(studio->wallpaperError(), "Chưa lưu được ảnh nền.");
    EXPECT_FALSE(engine->wallpaperData());
    // The path has to be free again, or the import that follows would fail as well.
    ASSERT_TRUE(QDir(engine->wallpaperFilePath()).removeRecursively());

    // A stored file that cannot be removed: the removal fails and says so; a later removal that
    // works clears only its own message.
    click(wall->chooseButton());
    ASSERT_TRUE(engine->wallpaperData());
    // The file must go before a folder can take its name. The engine still holds the picture in
    // memory, so the page keeps offering the remove button.
    ASSERT_TRUE(QFile::remove(engine->wallpaperFilePath()));
    ASSERT_TRUE(QDir().mkpath(engine->wallpaperFilePath() + "/blocker"));
    click(wall->removeButton());
    EXPECT_EQ(studio->wallpaperError(), "Chưa xoá được ảnh nền.");
    // After a failed removal the engine keeps its data, so the page still shows a wallpaper and
    // the user can try again.
    EXPECT_TRUE(engine->wallpaperData());
    ASSERT_TRUE(QDir(engine->wallpaperFilePath()).removeRecursively());
    // By now nothing is left at the path, and removing a file that is already gone counts as
    // success.
    click(wall->removeButton());
    EXPECT_FALSE(studio->wallpaperError());
    EXPECT_FALSE(engine->wallpaperData());
}

TEST_F(ThemeStudio, MatrixShowsBothFormsAndAppliesOne) {
    // An extra theme whose secondary text nearly vanishes on its cards.
    AppThemeDefinition faint = AppThemeDefinition::classicFallback();
    faint.id = QStringLiteral("faint");
    // Text in the very colour of its background has a contrast of 1:1, so at least one failing
    // pair is certain whatever the built-in themes contain.
    faint.color.textSecondary = faint.color.surface;
    // The engine is replaced before any page is opened, because a studio keeps using the engine it
    // was built with.
    engine =
        std::make_unique<ThemeEngine>(std::nullopt, ThemeEngineConfig{"S", "quenwick", {faint}},
                                      settings.get(), tmp.filePath("wall"));
    engine->selectTheme("classic");
    ThemeStudioView *studio = open(false);
    studio->setMode(ThemeStudioView::contrastCheck);
    settle();
    StressTestMatrix *matrix = studio->stressTestMatrix();
    // A theme with an alternative palette gets a card for each form, any other theme a single one.
    int expected = 0;
    for (const AppThemeDefinition &t : engine->themes())
        expected += t.altColor ? 2 : 1;
    ASSERT_EQ(matrix->cards().size(), expected);

    // Cards follow the order of the themes, with a theme's own form before its alternative, so
    // classic in light and dark comes first.
    WcagCard *light = matrix->cards()[0];
    WcagCard *dark = matrix->cards()[1];
    EXPECT_EQ(light->candidate().id, "classic");
    EXPECT_EQ(light->modeTag(), "Bản Sáng");
    EXPECT_EQ(dark->candidate().id, "classic");
    EXPECT_EQ(dark->modeTag(), "Bản Tối");
    EXPECT_TRUE(dark->candidate().isDark);
    // Both forms of the theme in use say so, whatever the mode.
    EXPECT_EQ(light->applyButton()->text(), "Đang dùng");
    EXPECT_EQ(dark->applyButton()->text(), "Đang dùng");
    // Classic has no more than two forms, so the third card belongs to another theme and still
    // offers to apply it.
    EXPECT_EQ(matrix->cards()[2]->applyButton()->text(), "Áp dụng");

    // Every pill's verdict and colour agree with its ratio, in the candidate's colours; the
    // catalog has passing and failing pairs.
    int passing = 0, failing = 0;
    for (WcagCard *card : matrix->cards()) {
        // The pills are matched to the pairs by position, so both lists must keep the same order
        // and length.
        ASSERT_EQ(card->pills().size(), 7);
        const QList<ContrastPair> pairs = contrastPairs(card->candidate());
        for (int i = 0; i < 7; ++i) {
            const ContrastPillStyle st = card->pills()[i]->pillStyle();
            // 4.5:1 is the WCAG AA minimum for normal text, and a ratio of exactly 4.5 passes.
            EXPECT_EQ(st.passes, pairs[i].ratio >= 4.5);
            EXPECT_EQ(st.textColor, colorFromHex(st.passes ? card->candidate().color.positive
                                                           : card->candidate().color.danger));
            (st.passes ? passing : failing)++;
        }
        EXPECT_TRUE(card->diacritics()->text().endsWith(
            QString::asprintf("%.1fpt", card->candidate().border.width)));
    }
    EXPECT_GT(passing, 0);
    EXPECT_GT(failing, 0);

    // Applying a dark form of another theme selects it and forces dark.
    WcagCard *target = nullptr;
    for (WcagCard *card : matrix->cards())
        if (card->candidate().id == "candy" && card->modeTag() == "Bản Tối")
            target = card;
    ASSERT_NE(target, nullptr);
    click(target->applyButton());
    EXPECT_EQ(engine->current().id, "candy");
    EXPECT_EQ(engine->appearanceMode(), ThemeAppearanceMode::dark);
    EXPECT_EQ(target->applyButton()->text(), "Đang dùng");
    EXPECT_EQ(light->applyButton()->text(), "Áp dụng");
    // Classic is light by itself, yet applying its light card stores the forced light mode, not
    // the theme's default. The card's button had to turn active again first, as checked just
    // above.
    click(light->applyButton());
    EXPECT_EQ(engine->current().id, "classic");
    EXPECT_EQ(engine->appearanceMode(), ThemeAppearanceMode::light);
}

TEST_F(ThemeStudio, LongTitlesWrapInsteadOfBeingCut) {
    // At twice the scale a 700 wide window offers the room of 350 at normal scale, too narrow for
    // the long title to fit on a line or two.
    ThemeStudioView *studio = open(false, {700, 900}, 2.0);
    studio->setMode(ThemeStudioView::contrastCheck);
    settle();
    WcagCard *card = studio->stressTestMatrix()->cards()[0];
    StudioText *title = card->longTitle();
    EXPECT_GT(title->lineCountAt(title->width()), 2);
    EXPECT_FALSE(title->shownText().isEmpty());
    // Enough lines alone would not do: the widget must also be tall enough for all of them, or the
    // last would be cut off.
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
}

TEST_F(ThemeStudio, SectionTitlesAndFontNote) {
    engine->selectTheme("classic"); // upper-case labels
    ThemeStudioView *studio = open(false, {1100, 900}, 1.0, QStringLiteral("Ghi chú riêng"));
    EXPECT_EQ(studio->titleFontSection()->note()->text(), "Ghi chú riêng");
    auto *title = makeSectionTitle("Ảnh nền");
    // The title is made without a parent; joining the content places it under the studio's theme
    // and lets it be deleted with the page.
    title->setParent(studio->content());
    EXPECT_EQ(title->shownText(), "ẢNH NỀN");
    engine->selectTheme("inkwash"); // labels as written
    settle();
    // The same widget now shows its text as written, so upper case is applied when drawing up the
    // shown text and the original is kept.
    EXPECT_EQ(title->shownText(), "Ảnh nền");

    // Opened without a note, the section falls back to its built-in one. The earlier studio, and
    // the title placed in it, are gone from here on.
    ThemeStudioView *plain = open(true);
    EXPECT_EQ(plain->titleFontSection()->note()->text(),
              "Phông chữ tiêu đề chỉ áp dụng cho tiêu đề mục; chữ nội dung nhỏ luôn giữ kiểu rõ "
              "nét.");
}

TEST_F(ThemeStudio, GridColumnsByPlacement) {
    for (bool embedded : {true, false}) {
        SCOPED_TRACE(embedded);
        ThemeStudioView *studio = open(embedded, {1100, 900});
        // This width serves for the theme grid further down too, since both sections span the same
        // content.
        const int width = studio->titleFontSection()->width();
        const int columns = studio->titleFontSection()->grid()->columnsAt(width);
        EXPECT_EQ(columns, embedded ? 2 : studioGridColumns(false, width, 220, 12));
        const QList<FontTile *> &tiles = studio->titleFontSection()->tiles();
        // Tiles fill rows of `columns` from the left.
        EXPECT_EQ(tiles[0]->y(), tiles[columns - 1]->y());
        // Tile number `columns`, counted from zero, is the first of the second row. With two
        // columns, tiles 0 and 1 share a row and tile 2 starts the next. There must be more tiles
        // than columns.
        EXPECT_LT(tiles[0]->y(), tiles[columns]->y());
        const int themeColumns = studio->themeSelectorGrid()->grid()->columnsAt(width);
        EXPECT_EQ(themeColumns, embedded ? 2 : studioGridColumns(false, width, 205, 14));
    }
}

// Each preset's sample is set in an installed face of the family it names.
TEST_F(ThemeStudio, TitleFontSamplesUseInstalledFamilies) {
    engine->selectTheme("candy"); // a rounded title family of its own
    ThemeStudioView *studio = open(false);
    struct Case {
        ThemeTitleFontPreset preset;
        const char *family;
        bool italic;
    } cases[] = {{ThemeTitleFontPreset::themeDefault, "Quicksand", false},
                 {ThemeTitleFontPreset::serif, "Noto Serif", false},
                 {ThemeTitleFontPreset::rounded, "Quicksand", false},
                 {ThemeTitleFontPreset::handwriting, "Noto Serif", true},
                 {ThemeTitleFontPreset::mono, "Noto Sans Mono", false},
                 {ThemeTitleFontPreset::system, "Noto Sans", false}};
    // The preset serif in force does not change the theme-default sample.
    engine->setTitleFontPreset(ThemeTitleFontPreset::serif);
    settle();
    const QList<FontTile *> &tiles = studio->titleFontSection()->tiles();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].family);
        ASSERT_EQ(tiles[i]->preset(), cases[i].preset);
        // QFontInfo reports the font actually found, while the widget's font only tells what was
        // asked for. The expected families must therefore be available where the test runs,
        // otherwise a substitute's name appears here.
        const QFontInfo info(tiles[i]->sample()->currentFont());
        EXPECT_EQ(info.family(), cases[i].family);
        EXPECT_EQ(info.italic(), cases[i].italic);
    }
}

// Pictures of the studio for looking at; only when QW_SCREENSHOT_DIR names a folder.
TEST_F(ThemeStudio, Screenshots) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    // Grabs the host, so the studio passed in must be the one opened last. A failed save ends only
    // this helper, and the remaining pictures are still taken.
    const auto shoot = [&](ThemeStudioView *studio, const QString &name) {
        // The whole page, not only the visible part.
        QWidget *content = studio->content();
        const int h = content->heightForWidth(content->width());
        // A page 2000 high gives a host of 2060; beyond 5940 the cap of 6000 applies and the rest
        // of the page is left out.
        host->resize(host->width(), std::min(6000, h + 60));
        settle();
        ASSERT_TRUE(host->grab().save(out + "/studio-" + name + ".png"));
    };
    engine->selectTheme("classic");
    shoot(open(false, {1440, 900}), "classic-standalone");
    shoot(open(true, {900, 700}), "classic-embedded");
    engine->setAppearanceMode(ThemeAppearanceMode::dark);
    shoot(open(false, {1440, 900}), "classic-dark");
    // Without this the themes below would be drawn in the dark form forced above instead of their
    // own.
    engine->setAppearanceMode(ThemeAppearanceMode::themeDefault);
    for (const char *id : {"neon", "notebook", "pixel"}) {
        engine->selectTheme(id);
        shoot(open(false, {1200, 900}), id);
    }
    engine->selectTheme("inkwash");
    // Hue runs across and brightness down, so the scrim can be judged over many colours. At 1200
    // wide the hue reaches 239, and the value goes from 80 to 80 + 169 = 249, inside the allowed
    // 255.
    QImage photo(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixelColor(x, y, QColor::fromHsv((x / 5) % 360, 160, 80 + y * 170 / 800));
    photo.save(tmp.filePath("photo.png"));
    QFile f(tmp.filePath("photo.png"));
    f.open(QIODevice::ReadOnly);
    ASSERT_TRUE(engine->setWallpaper(f.readAll()));
    shoot(open(false, {1200, 900}), "wallpaper");
    ThemeStudioView *matrix = open(false, {1200, 900});
    matrix->setMode(ThemeStudioView::contrastCheck);
    // The matrix has to be laid out before shoot() asks the content for its height.
    settle();
    shoot(matrix, "matrix");
}

// Pictures decode scaled down to the area they cover, never up, so that a large photo stays
// under Qt's allocation limit.
TEST(ImageCovering, ScalesDownToCoverOnly) {
    // Encodes in memory, as the decoder takes the bytes of a picture file and not an image.
    const auto png = [](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    // The larger of the two factors, 300 / 1000 = 0.3, is the one that covers both sides: 2000 ×
    // 0.3 = 600 by 300. The smaller, 0.15, would leave the height at 150.
    EXPECT_EQ(PlatformImageDecoder::imageCovering(png({2000, 1000}), {300, 300})->size(),
              QSize(600, 300));
    // Covering the area would take a factor of 6, so the picture keeps its own size.
    EXPECT_EQ(PlatformImageDecoder::imageCovering(png({100, 50}), {300, 300})->size(),
              QSize(100, 50));
    EXPECT_FALSE(PlatformImageDecoder::imageCovering("not an image", {300, 300}));
}

// Tab runs down the studio as it is drawn: from the tab list through the theme tiles, then light
// or dark, the picture and the title fonts; the page's own scroll only ever goes down on the way.
// Also in the matrix, and after a picture brought the "remove" button.
TEST_F(ThemeStudio, TabFollowsThePageTopToBottom) {
    ThemeStudioView *studio = open(false, {1100, 700});
    // Qt reports a focus widget only while one of the application's windows is active; without
    // this the walk would end at once.
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    // Starts on the tab list and presses Tab until focus leaves the content or comes round to the
    // start. The limit of 200 stops ends a walk caught in a loop that never passes the tab list.
    const auto walk = [&](const char *where) {
        SCOPED_TRACE(where);
        studio->tabs()->setFocus(Qt::TabFocusReason);
        QWidget *content = studio->content();
        QPoint last(-1, -1);
        int stops = 0;
        for (QWidget *w = QApplication::focusWidget(); w && content->isAncestorOf(w) && stops < 200;
             ++stops) {
            // Content coordinates do not change when the page scrolls to the focused widget.
            // Within a row a widget may start up to half its height above the last one: after
            // (100, 200), one 40 high passes at (160, 185) but fails at (160, 170).
            const QPoint at = w->mapTo(content, QPoint(0, 0));
            SCOPED_TRACE(w->metaObject()->className() + std::string(" ") +
                         w->objectName().toStdString());
            // Down the page; along a row, left to right.
            EXPECT_TRUE(at.y() > last.y() ||
                        (at.x() > last.x() && at.y() >= last.y() - w->height() / 2))
                << at.x() << "," << at.y() << " after " << last.x() << "," << last.y();
            last = at;
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
            if (w == studio->tabs()) // round the window and back
                break;
        }
        // Guards against a walk that ends early and so finds nothing wrong. Coming back to the tab
        // list leaves the loop before the last stop is counted, so six stops on the way round
        // count as five.
        EXPECT_GT(stops, 4);
    };
    ASSERT_FALSE(studio->themeSelectorGrid()->tiles().isEmpty());
    walk("customise");
    engine->setWallpaper([&] {
        QFile f(writePng("w.png", {64, 48}, Qt::darkGreen));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }());
    // The remove button and the slider appear with the picture, and they must be laid out before
    // their positions are compared.
    settle();
    walk("with a picture");
    clickSegment(studio->tabs(), 1);
    walk("matrix");
}
