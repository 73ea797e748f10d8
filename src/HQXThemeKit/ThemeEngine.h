#pragma once

#include "Foundation/Result.h"
#include "HQXThemeKit/ThemeDefinition.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSettings;

namespace hqxthemekit {

struct ThemeEngineConfig {
    QString appFolderName;                 // the engine's folder under the data location
    QString keyPrefix;                     // prefix of the engine's settings keys
    QList<AppThemeDefinition> extraThemes; // themes added to the catalog in code
    bool operator==(const ThemeEngineConfig &) const = default;
};

enum class ThemeAppearanceMode { themeDefault, system, light, dark };
enum class ThemeTitleFontPreset { themeDefault, serif, rounded, handwriting, mono, system };
enum class ThemeColorScheme { light, dark };

// Raw values are the case names; parsing is exact and case-sensitive.
QString rawValue(ThemeAppearanceMode mode);
QString rawValue(ThemeTitleFontPreset preset);
std::optional<ThemeAppearanceMode> appearanceModeFromRaw(const QString &raw);
std::optional<ThemeTitleFontPreset> titleFontPresetFromRaw(const QString &raw);
QList<ThemeAppearanceMode> allAppearanceModes();
QList<ThemeTitleFontPreset> allTitleFontPresets();
// The title family the preset forces: none for themeDefault, else its raw value.
std::optional<QString> familyOverride(ThemeTitleFontPreset preset);

// Clamp of the wallpaper veil's opacity to 0.35...0.92; NaN gives 0.35.
double clampWallpaperScrim(double value);
inline constexpr double defaultWallpaperScrim = 0.68;
inline constexpr const char *wallpaperFileName = "custom_wallpaper.dat";

// Outcome of a wallpaper change on disk: an Io error whose text says what failed.
using WallpaperResult = foundation::Result<void>;

// The user's theme choices for the whole process, restored from the settings and the wallpaper
// file at creation and at configure, stored back at every change. Main thread only. Every
// observed property emits its signal only when its value changes.
class ThemeEngine : public QObject {
    Q_OBJECT

public:
    // `bundle`: the host's folder searched first for "themes.json"; `defaults`: the settings
    // store (not owned, must outlive the engine); `wallpaperDirectory` replaces the default
    // folder (data location / appFolderName).
    ThemeEngine(const std::optional<QString> &bundle, ThemeEngineConfig config, QSettings *defaults,
                const std::optional<QString> &wallpaperDirectory = {}, QObject *parent = nullptr);

    // The process-wide engine: no bundle, folder named after the application (or "HQXApp"),
    // prefix "hqxthemekit", the application's default settings. Create the QGuiApplication first.
    static ThemeEngine &shared();

    // Re-initialises for a host application: language switch, configuration, folder (the
    // default one for the new folder name), themes, selection and stored choices.
    void configure(const std::optional<QString> &bundle, ThemeEngineConfig config,
                   std::function<bool()> isEnglish);

    const QList<AppThemeDefinition> &themes() const { return m_themes; }
    const AppThemeDefinition &current() const { return m_current; }
    ThemeAppearanceMode appearanceMode() const { return m_appearanceMode; }
    ThemeTitleFontPreset titleFontPreset() const { return m_titleFontPreset; }
    const std::optional<QByteArray> &wallpaperData() const { return m_wallpaperData; }
    double wallpaperScrim() const { return m_wallpaperScrim; }
    const ThemeEngineConfig &config() const { return m_config; }
    QString wallpaperFilePath() const { return m_wallpaperFilePath; }
    QSettings *defaults() const { return m_defaults; }

    // Selects the theme with that id; an unknown id changes and stores nothing.
    void selectTheme(const QString &id);
    // Both store the raw value even when it did not change.
    void setAppearanceMode(ThemeAppearanceMode mode);
    void setTitleFontPreset(ThemeTitleFontPreset preset);
    // Writes the bytes atomically to the wallpaper file, then shows them. When the file cannot
    // be written the shown wallpaper stays as it was and the failure is logged and returned.
    WallpaperResult setWallpaper(const QByteArray &data);
    // Deletes the wallpaper file (no file is fine), then shows none. A file that cannot be
    // deleted keeps the wallpaper shown; the failure is logged and returned.
    WallpaperResult clearWallpaper();
    // Clamps, sets and stores (also when unchanged).
    void setWallpaperScrim(double value);

    // The scheme windows request: none means follow the system.
    std::optional<ThemeColorScheme> preferredColorScheme() const;
    // The given theme (none: current) for the appearance mode and the title-font preset.
    AppThemeDefinition resolvedTheme(const std::optional<AppThemeDefinition> &theme,
                                     ThemeColorScheme systemScheme) const;

    // How long a change of look cross-fades.
    static constexpr int lookFadeMs = 220;
    static constexpr int titleFontFadeMs = 180;

signals:
    // Emitted just before a change of theme, appearance mode, title font or wallpaper is applied,
    // while the old look still shows, with the length of its cross-fade.
    void lookAboutToChange(int fadeMs);
    void themesChanged();
    void currentChanged();
    void appearanceModeChanged();
    void titleFontPresetChanged();
    void wallpaperDataChanged();
    void wallpaperScrimChanged();
    void configChanged();

private:
    QString key(const char *suffix) const;
    void store(const QString &key, const QVariant &value);
    void prepareFolder(const QString &folder);
    // Themes from the catalog, then the stored choices and the wallpaper file in `folder`.
    void restore(const std::optional<QString> &bundle, const QString &folder);
    AppThemeDefinition storedSelection() const;
    ThemeAppearanceMode storedAppearanceMode() const;
    ThemeTitleFontPreset storedTitleFontPreset() const;
    double storedScrim() const;
    std::optional<QByteArray> readWallpaperFile() const;

    void setThemes(const QList<AppThemeDefinition> &themes);
    void setCurrent(const AppThemeDefinition &theme);
    void assignAppearanceMode(ThemeAppearanceMode mode);
    void assignTitleFontPreset(ThemeTitleFontPreset preset);
    void assignWallpaperData(const std::optional<QByteArray> &data);
    void assignWallpaperScrim(double value);

    QList<AppThemeDefinition> m_themes;
    // What m_themes was read from: the bundle and the extra themes.
    std::optional<std::optional<QString>> m_catalogBundle;
    QList<AppThemeDefinition> m_catalogExtras;
    AppThemeDefinition m_current;
    ThemeAppearanceMode m_appearanceMode = ThemeAppearanceMode::themeDefault;
    ThemeTitleFontPreset m_titleFontPreset = ThemeTitleFontPreset::themeDefault;
    std::optional<QByteArray> m_wallpaperData;
    double m_wallpaperScrim = defaultWallpaperScrim;
    QSettings *m_defaults;
    ThemeEngineConfig m_config;
    QString m_wallpaperFilePath;
};

// Default folder of the engine: the generic data location followed by the folder name.
QString defaultThemeFolder(const QString &appFolderName);

} // namespace hqxthemekit
