/*
 * Tests the theme engine as a whole: the choices it reads from QSettings, the setters that store
 * them and send signals, the wallpaper file, and the theme it resolves for the window. Each test
 * has its own temporary folder with a settings file and a wallpaper folder. Choices are read when
 * an engine is created, so tests put values into the settings first and then make an engine, and a
 * restart is played by making another on the same files. Keys begin with the prefix from the
 * configuration, which is why one settings file can hold the choices of two applications.
 */
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeLocalization.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace hqxthemekit;

namespace {

// Counts the change signals of an engine.
struct Signals {
    // The lambdas hold this object's address and are tied to no receiver. A Signals object must
    // therefore not be copied or moved, and must live as long as the engine may still emit.
    explicit Signals(ThemeEngine &e) {
        QObject::connect(&e, &ThemeEngine::currentChanged, [this] { ++current; });
        QObject::connect(&e, &ThemeEngine::appearanceModeChanged, [this] { ++mode; });
        QObject::connect(&e, &ThemeEngine::titleFontPresetChanged, [this] { ++preset; });
        QObject::connect(&e, &ThemeEngine::wallpaperDataChanged, [this] { ++wallpaper; });
        QObject::connect(&e, &ThemeEngine::wallpaperScrimChanged, [this] { ++scrim; });
        QObject::connect(&e, &ThemeEngine::themesChanged, [this] { ++themes; });
    }
    int current = 0, mode = 0, preset = 0, wallpaper = 0, scrim = 0, themes = 0;
};

// A dark theme under the id "night": its colours are the classic second palette, and its own
// second palette is the classic light one. Switching between the two themes therefore only ever
// shows two palettes.
AppThemeDefinition darkTheme() {
    AppThemeDefinition t = AppThemeDefinition::classicFallback().resolved(true, std::nullopt);
    t.id = QStringLiteral("night");
    t.altColor = AppThemeDefinition::classicFallback().color;
    return t;
}

class ThemeEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The default wallpaper folder lies under this location, so an engine that falls back to
        // it stays inside the temporary folder.
        qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
        reopenSettings();
    }
    // Destroying the old QSettings writes pending changes to the file before it is opened again.
    // Engines hold the raw pointer they were given, so none may be alive and in use when this is
    // called.
    void reopenSettings() {
        settings.reset();
        settings = std::make_unique<QSettings>(tmp.filePath(QStringLiteral("settings.ini")),
                                               QSettings::IniFormat);
    }
    // Not created here, so a test can check that the engine makes the folder itself.
    QString folder() const { return tmp.filePath(QStringLiteral("wall")); }
    // Every engine made in one test shares the settings and the folder, and so sees what earlier
    // ones stored. Themes in extra are not stored; they must be passed again each time.
    std::unique_ptr<ThemeEngine> make(QList<AppThemeDefinition> extra = {}) {
        return std::make_unique<ThemeEngine>(
            std::nullopt, ThemeEngineConfig{"QuenwickTest", "quenwick", std::move(extra)},
            settings.get(), folder());
    }
    QTemporaryDir tmp;
    std::unique_ptr<QSettings> settings;
};

// With empty settings the first theme is shown, both modes follow the theme, and the scrim is
// 0.68.
TEST_F(ThemeEngineTest, FirstLaunchDefaults) {
    const auto e = make();
    ASSERT_FALSE(e->themes().isEmpty());
    EXPECT_EQ(e->current(), e->themes().first());
    EXPECT_EQ(e->appearanceMode(), ThemeAppearanceMode::themeDefault);
    EXPECT_EQ(e->titleFontPreset(), ThemeTitleFontPreset::themeDefault);
    EXPECT_EQ(e->wallpaperScrim(), 0.68);
    EXPECT_FALSE(e->wallpaperData().has_value());
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_EQ(e->wallpaperFilePath(), QDir(folder()).filePath("custom_wallpaper.dat"));
}

// A number outside 0.35 to 0.92 is moved to the nearer limit, so 0.2 gives 0.35 and 1.5 gives
// 0.92. A value that is not a usable number gives the default 0.68 instead, as do a list and
// "nan", which a plain conversion to double could let through.
TEST_F(ThemeEngineTest, ReadsStoredChoicesStrictly) {
    const struct {
        QVariant scrim;
        double expected;
    } scrims[] = {{0.2, 0.35},   {1.5, 0.92},    {0.5, 0.5},    {QVariant(), 0.68},
                  {"abc", 0.68}, {"0.5x", 0.68}, {"nan", 0.68}, {QStringList{"1"}, 0.68}};
    for (const auto &c : scrims) {
        // Removes the value of the row before, so that the row without a value really finds
        // nothing stored.
        settings->clear();
        if (c.scrim.isValid())
            settings->setValue("quenwick_wallpaper_scrim_v1", c.scrim);
        EXPECT_EQ(make()->wallpaperScrim(), c.expected) << c.scrim.toString().toStdString();
    }
    const struct {
        const char *stored;
        ThemeAppearanceMode mode;
    } modes[] = {{"dark", ThemeAppearanceMode::dark},
                 {"Dark", ThemeAppearanceMode::themeDefault},
                 {"system", ThemeAppearanceMode::system},
                 {"", ThemeAppearanceMode::themeDefault}};
    // Stored words must match exactly, letter case included. "Dark" is not moved to dark but
    // counts as no choice.
    for (const auto &c : modes) {
        settings->setValue("quenwick_appearance_mode_v1", QString::fromUtf8(c.stored));
        EXPECT_EQ(make()->appearanceMode(), c.mode) << c.stored;
    }
    settings->setValue("quenwick_title_font_preset_v1", "Mono");
    EXPECT_EQ(make()->titleFontPreset(), ThemeTitleFontPreset::themeDefault);
    settings->setValue("quenwick_title_font_preset_v1", "handwriting");
    EXPECT_EQ(make()->titleFontPreset(), ThemeTitleFontPreset::handwriting);

    // An id that no theme has shows the first theme and stays stored.
    settings->setValue("quenwick_selected_theme_id_v1", "gone");
    const auto e = make();
    EXPECT_EQ(e->current(), e->themes().first());
    EXPECT_EQ(settings->value("quenwick_selected_theme_id_v1").toString(), "gone");
}

TEST_F(ThemeEngineTest, ChoicesSurviveARestart) {
    // These bytes are no real picture. The engine stores and returns them as they are, so any
    // content will do.
    const QByteArray image("\x89PNG fake image bytes", 21);
    {
        // "night" is known only through the extra themes, so the engine after the restart needs
        // the same list to find the stored id.
        const auto e = make({darkTheme()});
        e->selectTheme("night");
        e->setAppearanceMode(ThemeAppearanceMode::light);
        e->setTitleFontPreset(ThemeTitleFontPreset::mono);
        ASSERT_TRUE(e->setWallpaper(image));
        e->setWallpaperScrim(0.5);
    }
    // Allowed only here, after the block has destroyed the first engine, which used the old
    // settings object.
    reopenSettings();
    const QStringList keys = settings->allKeys();
    for (const char *k : {"quenwick_selected_theme_id_v1", "quenwick_appearance_mode_v1",
                          "quenwick_title_font_preset_v1", "quenwick_wallpaper_scrim_v1"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(k))) << k;

    const auto e = make({darkTheme()});
    EXPECT_EQ(e->current().id, "night");
    EXPECT_EQ(e->appearanceMode(), ThemeAppearanceMode::light);
    EXPECT_EQ(e->titleFontPreset(), ThemeTitleFontPreset::mono);
    EXPECT_EQ(e->wallpaperData(), image);
    EXPECT_EQ(e->wallpaperScrim(), 0.5);

    ASSERT_TRUE(e->clearWallpaper());
    EXPECT_FALSE(e->wallpaperData().has_value());
    EXPECT_FALSE(QFile::exists(e->wallpaperFilePath()));
    EXPECT_TRUE(e->clearWallpaper()); // no file is fine
    // Another engine on the same folder finds no wallpaper either, so the removal is lasting and
    // not just in memory.
    EXPECT_FALSE(make()->wallpaperData().has_value());
}

TEST_F(ThemeEngineTest, SettersNotifyOnlyOnChangeAndAlwaysStore) {
    const auto e = make({darkTheme()});
    Signals s(*e);
    // An unknown id is refused completely: no signal, and nothing is stored that a later start
    // would have to ignore.
    e->selectTheme("nowhere");
    EXPECT_EQ(s.current, 0);
    EXPECT_FALSE(settings->contains("quenwick_selected_theme_id_v1"));

    e->setAppearanceMode(ThemeAppearanceMode::dark);
    // The key is removed behind the engine's back, then the same mode is set again. The key must
    // return although the mode did not change, and the signal count must stay at one.
    settings->remove("quenwick_appearance_mode_v1");
    e->setAppearanceMode(ThemeAppearanceMode::dark);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(settings->value("quenwick_appearance_mode_v1").toString(), "dark");

    // The limited value is what is held and stored: 0.1 becomes 0.35 in both places.
    e->setWallpaperScrim(0.1);
    EXPECT_EQ(e->wallpaperScrim(), 0.35);
    EXPECT_EQ(settings->value("quenwick_wallpaper_scrim_v1").toDouble(), 0.35);
    // NaN passes no comparison, so limiting it is not enough; the call must leave the old value in
    // place.
    e->setWallpaperScrim(std::nan(""));
    EXPECT_EQ(e->wallpaperScrim(), 0.35);
    e->setWallpaperScrim(7);
    EXPECT_EQ(e->wallpaperScrim(), 0.92);
    // Two changes were real, 0.68 to 0.35 and 0.35 to 0.92. The NaN call in between sends nothing.
    EXPECT_EQ(s.scrim, 2);

    e->selectTheme("night");
    e->selectTheme("night");
    EXPECT_EQ(s.current, 1);
}

// Memory and file must not drift apart: when the file operation fails, the wallpaper held in
// memory stays as it was and no signal is sent. Three failures are played: a folder in place of
// the file when saving, the same when clearing, and a wallpaper folder that cannot exist.
TEST_F(ThemeEngineTest, WallpaperThatCannotBeSavedIsReportedNotShown) {
    {
        const auto e = make();
        Signals s(*e);
        // A folder where the file should be: the save cannot be committed.
        ASSERT_TRUE(QDir().mkpath(e->wallpaperFilePath() + "/blocker"));
        const WallpaperResult r = e->setWallpaper("new image");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error().kind, foundation::ErrorKind::Io);
        EXPECT_FALSE(r.error().text.empty());
        EXPECT_FALSE(e->wallpaperData().has_value());
        EXPECT_EQ(s.wallpaper, 0);
        // Nor can it be cleared while the folder is there.
        EXPECT_FALSE(e->clearWallpaper());
        // Must go before the next block, whose first save goes to the same path and has to
        // succeed.
        ASSERT_TRUE(QDir(e->wallpaperFilePath()).removeRecursively());
    }
    {
        const auto e = make();
        ASSERT_TRUE(e->setWallpaper("old image"));
        // The file turns into a folder behind the engine's back: clearing fails, the wallpaper
        // stays shown.
        ASSERT_TRUE(QFile::remove(e->wallpaperFilePath()));
        ASSERT_TRUE(QDir().mkpath(e->wallpaperFilePath() + "/blocker"));
        EXPECT_FALSE(e->clearWallpaper());
        // The file is gone from the disk by now, so these bytes can only come from the engine's
        // memory.
        EXPECT_EQ(e->wallpaperData(), QByteArray("old image"));
        ASSERT_TRUE(QDir(e->wallpaperFilePath()).removeRecursively());
    }
    // A folder path that is a plain file: nothing can be written under it.
    QFile blocker(tmp.filePath("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Creating the engine must get through even though its folder cannot be made; only the save
    // reports the failure.
    ThemeEngine e(std::nullopt, {"x", "quenwick", {}}, settings.get(), blocker.fileName());
    EXPECT_FALSE(e.setWallpaper("bytes"));
    EXPECT_FALSE(e.wallpaperData().has_value());
}

// The preferred scheme is what the window is asked to take, and is empty in system mode so that
// the system decides. The resolved theme gives the flag and the palette to draw with.
TEST_F(ThemeEngineTest, ResolvedThemeAndWindowScheme) {
    const AppThemeDefinition light = AppThemeDefinition::classicFallback();
    AppThemeDefinition lightNoAlt = light;
    lightNoAlt.id = QStringLiteral("flat");
    lightNoAlt.altColor.reset();
    const auto e = make({darkTheme(), lightNoAlt});
    using M = ThemeAppearanceMode;
    using S = ThemeColorScheme;
    // Each row names the mode, the theme and the system's scheme, then what must come out. The
    // system's scheme counts only in system mode: the first row stays light although the system is
    // dark. "night" in light mode takes its second palette, which is the classic light one.
    const struct {
        M mode;
        const char *theme;
        S system;
        std::optional<S> preferred;
        bool dark;
        ThemeColorTokens palette;
    } cases[] = {
        {M::themeDefault, "classic", S::dark, S::light, false, light.color},
        {M::themeDefault, "night", S::light, S::dark, true, *light.altColor},
        {M::system, "classic", S::dark, std::nullopt, true, *light.altColor},
        {M::system, "classic", S::light, std::nullopt, false, light.color},
        {M::system, "night", S::light, std::nullopt, false, light.color},
        {M::light, "night", S::dark, S::light, false, light.color},
        {M::dark, "classic", S::light, S::dark, true, *light.altColor},
        {M::dark, "flat", S::light, S::dark, true, light.color}, // no second palette
    };
    // One engine serves all rows, so both the theme and the mode are set anew each time.
    for (const auto &c : cases) {
        e->selectTheme(QString::fromLatin1(c.theme));
        e->setAppearanceMode(c.mode);
        SCOPED_TRACE(std::string(c.theme) + " " + rawValue(c.mode).toStdString());
        EXPECT_EQ(e->preferredColorScheme(), c.preferred);
        const auto r = e->resolvedTheme(std::nullopt, c.system);
        EXPECT_EQ(r.isDark, c.dark);
        EXPECT_EQ(r.color, c.palette);
        EXPECT_EQ(r.id, QString::fromLatin1(c.theme));
    }
    e->setAppearanceMode(M::system);
    e->setTitleFontPreset(ThemeTitleFontPreset::mono);
    // The theme passed in is used instead of the selected one, which is still "flat" from the last
    // row. Mode and title font of the engine apply to it all the same.
    const auto r = e->resolvedTheme(light, S::dark);
    EXPECT_EQ(r.id, "classic");
    EXPECT_TRUE(r.isDark);
    EXPECT_EQ(r.font.titleFamily, "mono");
    e->setTitleFontPreset(ThemeTitleFontPreset::themeDefault);
    // Back at the default preset, the title family is the classic theme's own, so the earlier
    // override has not changed the theme passed in.
    EXPECT_EQ(e->resolvedTheme(light, S::dark).font.titleFamily, "serif");
}

TEST_F(ThemeEngineTest, ConfigureSwitchesPrefixFolderAndLanguage) {
    // configure() replaces the global language provider, so it is kept here and put back at the
    // end for the tests that follow.
    const auto saved = ThemeLocalization::isEnglishProvider;
    const auto e = make();
    e->setAppearanceMode(ThemeAppearanceMode::dark);
    ASSERT_TRUE(e->setWallpaper("kit wallpaper"));

    // Another prefix with stored values equal to those held: no notifications for them.
    settings->setValue("other_appearance_mode_v1", "dark");
    settings->setValue("other_wallpaper_scrim_v1", 0.68);
    Signals s(*e);
    int configs = 0;
    QObject::connect(e.get(), &ThemeEngine::configChanged, [&] { ++configs; });
    // One call changes prefix, extra themes, folder and language together. Values are read again
    // under the new prefix, and only those that differ are announced.
    e->configure(std::nullopt, {"OtherApp", "other", {darkTheme()}}, [] { return true; });
    EXPECT_EQ(configs, 1);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.preset, 0);
    EXPECT_EQ(s.scrim, 0);
    EXPECT_EQ(s.themes, 1);
    EXPECT_EQ(e->themes().last().id, "night");
    EXPECT_TRUE(ThemeLocalization::isEnglishProvider());
    // The default folder under the data location, not the one given at creation.
    const QString expected = tmp.filePath("data/OtherApp/custom_wallpaper.dat");
    EXPECT_EQ(e->wallpaperFilePath(), expected);
    // The wallpaper belongs to the folder. The new folder has none, so the one held is dropped,
    // and this real change is announced once.
    EXPECT_FALSE(e->wallpaperData().has_value());
    EXPECT_EQ(s.wallpaper, 1);

    e->selectTheme("night");
    // Later choices go to the new prefix only; nothing may be written under the old one.
    EXPECT_EQ(settings->value("other_selected_theme_id_v1").toString(), "night");
    EXPECT_FALSE(settings->contains("quenwick_selected_theme_id_v1"));
    ThemeLocalization::isEnglishProvider = saved;
}

} // namespace
