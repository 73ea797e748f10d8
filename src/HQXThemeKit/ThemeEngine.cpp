/*
 * Holds the user's look choices (theme, appearance mode, title font, wallpaper and scrim),
 * restores them from QSettings and a wallpaper file, and announces changes. restore fills the
 * state through setCurrent and the assign methods, which signal a real change but neither save nor
 * start a fade. The setters for theme, mode and title font emit lookAboutToChange while the old
 * look still holds, assign, then store. setWallpaper and clearWallpaper touch the file first, and
 * the scrim changes without that signal. resolvedTheme combines the choices with the system scheme
 * into the theme to draw.
 */
#include "HQXThemeKit/ThemeEngine.h"

#include "Foundation/PrivateFiles.h"
#include "HQXThemeKit/ThemeLocalization.h"
#include "HQXThemeKit/ThemeLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace hqxthemekit {
namespace {

// Appended to the configured prefix by key(): with the prefix "hqxthemekit" the theme is kept
// under "hqxthemekit_selected_theme_id_v1". Changing a prefix or suffix leaves saved choices
// unread.
constexpr const char *selectedThemeSuffix = "_selected_theme_id_v1";
constexpr const char *appearanceSuffix = "_appearance_mode_v1";
constexpr const char *titleFontSuffix = "_title_font_preset_v1";
constexpr const char *scrimSuffix = "_wallpaper_scrim_v1";

// A stored number: a numeric value, or (the settings file being text) a text that reads whole
// as a number. Anything else is not a number.
std::optional<double> storedNumber(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // The C locale keeps the decimal point a dot whatever the user's language; "0.5" reads,
        // "0.5x" gives none.
        const double d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        if (ok)
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// These texts are what the settings hold, so renaming one makes saved choices fall back to the
// default.
QString rawValue(ThemeAppearanceMode mode) {
    switch (mode) {
    case ThemeAppearanceMode::themeDefault:
        return QStringLiteral("themeDefault");
    case ThemeAppearanceMode::system:
        return QStringLiteral("system");
    case ThemeAppearanceMode::light:
        return QStringLiteral("light");
    case ThemeAppearanceMode::dark:
        return QStringLiteral("dark");
    }
    return {};
}

// Apart from themeDefault, the texts double as family keywords for AppThemeDefinition::design, by
// way of familyOverride.
QString rawValue(ThemeTitleFontPreset preset) {
    switch (preset) {
    case ThemeTitleFontPreset::themeDefault:
        return QStringLiteral("themeDefault");
    case ThemeTitleFontPreset::serif:
        return QStringLiteral("serif");
    case ThemeTitleFontPreset::rounded:
        return QStringLiteral("rounded");
    case ThemeTitleFontPreset::handwriting:
        return QStringLiteral("handwriting");
    case ThemeTitleFontPreset::mono:
        return QStringLiteral("mono");
    case ThemeTitleFontPreset::system:
        return QStringLiteral("system");
    }
    return {};
}

// appearanceModeFromRaw searches this list, so a mode left out of it could be saved but not
// restored.
QList<ThemeAppearanceMode> allAppearanceModes() {
    return {ThemeAppearanceMode::themeDefault, ThemeAppearanceMode::system,
            ThemeAppearanceMode::light, ThemeAppearanceMode::dark};
}

QList<ThemeTitleFontPreset> allTitleFontPresets() {
    return {ThemeTitleFontPreset::themeDefault, ThemeTitleFontPreset::serif,
            ThemeTitleFontPreset::rounded,      ThemeTitleFontPreset::handwriting,
            ThemeTitleFontPreset::mono,         ThemeTitleFontPreset::system};
}

std::optional<ThemeAppearanceMode> appearanceModeFromRaw(const QString &raw) {
    for (auto m : allAppearanceModes())
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

std::optional<ThemeTitleFontPreset> titleFontPresetFromRaw(const QString &raw) {
    for (auto p : allTitleFontPresets())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

// None lets the theme's own title family stand, whereas the preset system is an override like the
// others and replaces it.
std::optional<QString> familyOverride(ThemeTitleFontPreset preset) {
    if (preset == ThemeTitleFontPreset::themeDefault)
        return std::nullopt;
    return rawValue(preset);
}

// NaN is caught first because its comparisons are false and std::clamp would pass it through.
double clampWallpaperScrim(double value) {
    if (std::isnan(value))
        return 0.35;
    return std::clamp(value, 0.35, 0.92);
}

QString defaultThemeFolder(const QString &appFolderName) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(appFolderName);
}

ThemeEngine::ThemeEngine(const std::optional<QString> &bundle, ThemeEngineConfig config,
                         QSettings *defaults, const std::optional<QString> &wallpaperDirectory,
                         QObject *parent)
    : QObject(parent), m_defaults(defaults), m_config(std::move(config)) {
    restore(bundle, wallpaperDirectory.value_or(defaultThemeFolder(m_config.appFolderName)));
}

ThemeEngine &ThemeEngine::shared() {
    static ThemeEngine *engine = [] {
        QString folder = QCoreApplication::applicationName();
        if (folder.isEmpty())
            folder = QStringLiteral("HQXApp");
        auto *settings = new QSettings();
        auto *e =
            new ThemeEngine(std::nullopt, {folder, QStringLiteral("hqxthemekit"), {}}, settings);
        settings->setParent(e);
        return e;
    }();
    return *engine;
}

void ThemeEngine::configure(const std::optional<QString> &bundle, ThemeEngineConfig config,
                            std::function<bool()> isEnglish) {
    ThemeLocalization::isEnglishProvider = std::move(isEnglish);
    m_config = std::move(config);
    // Listeners run here with the new configuration but still the old themes and choices, since
    // restore comes after.
    emit configChanged();
    restore(bundle, defaultThemeFolder(m_config.appFolderName));
}

// The order counts: the file path is set before the wallpaper is read, and the themes are loaded
// before storedSelection looks through them. Each value signals on its own, so a listener can see
// a new theme beside a mode not yet restored.
void ThemeEngine::restore(const std::optional<QString> &bundle, const QString &folder) {
    prepareFolder(folder);
    m_wallpaperFilePath = QDir(folder).filePath(QString::fromLatin1(wallpaperFileName));
    // The catalog is read again only when what it is read from changed: the shared engine is
    // made with the kit's defaults and configured at once.
    if (!m_catalogBundle || *m_catalogBundle != bundle || m_catalogExtras != m_config.extraThemes) {
        setThemes(AppThemeDefinition::loadCatalog(bundle, m_config.extraThemes));
        m_catalogBundle = bundle;
        m_catalogExtras = m_config.extraThemes;
    }
    setCurrent(storedSelection());
    assignAppearanceMode(storedAppearanceMode());
    assignTitleFontPreset(storedTitleFontPreset());
    assignWallpaperScrim(storedScrim());
    assignWallpaperData(readWallpaperFile());
}

QString ThemeEngine::key(const char *suffix) const {
    return m_config.keyPrefix + QString::fromLatin1(suffix);
}

void ThemeEngine::prepareFolder(const QString &folder) {
    // A folder that cannot be made shows up again as a failed wallpaper write. What it makes is
    // the learner's alone.
    if (!foundation::makePrivateFolder(folder))
        qCWarning(lcThemeKit) << "cannot create the theme folder" << folder;
}

// A stored id that no longer matches gives the first theme, but the setting is left as it is, so
// the choice returns if the theme does.
AppThemeDefinition ThemeEngine::storedSelection() const {
    if (m_themes.isEmpty())
        return AppThemeDefinition::classicFallback();
    const QVariant stored = m_defaults->value(key(selectedThemeSuffix));
    if (stored.metaType().id() == QMetaType::QString) {
        const QString id = stored.toString();
        for (const auto &t : m_themes)
            if (t.id == id)
                return t;
    }
    return m_themes.first();
}

ThemeAppearanceMode ThemeEngine::storedAppearanceMode() const {
    const QVariant v = m_defaults->value(key(appearanceSuffix));
    if (v.metaType().id() != QMetaType::QString)
        return ThemeAppearanceMode::themeDefault;
    return appearanceModeFromRaw(v.toString()).value_or(ThemeAppearanceMode::themeDefault);
}

ThemeTitleFontPreset ThemeEngine::storedTitleFontPreset() const {
    const QVariant v = m_defaults->value(key(titleFontSuffix));
    if (v.metaType().id() != QMetaType::QString)
        return ThemeTitleFontPreset::themeDefault;
    return titleFontPresetFromRaw(v.toString()).value_or(ThemeTitleFontPreset::themeDefault);
}

double ThemeEngine::storedScrim() const {
    // Absent or unreadable gives the default, while a number out of range is clamped: 1.5 becomes
    // 0.92.
    const auto n = storedNumber(m_defaults->value(key(scrimSuffix)));
    if (!n || std::isnan(*n))
        return defaultWallpaperScrim;
    return clampWallpaperScrim(*n);
}

std::optional<QByteArray> ThemeEngine::readWallpaperFile() const {
    QFile file(m_wallpaperFilePath);
    // No file is the normal state without a wallpaper and is not logged; an empty file reads as
    // empty data, which differs from none.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcThemeKit) << "cannot read the wallpaper" << m_wallpaperFilePath
                              << file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

void ThemeEngine::setThemes(const QList<AppThemeDefinition> &themes) {
    if (themes == m_themes)
        return;
    m_themes = themes;
    emit themesChanged();
}

// Compares the whole definition, so a reloaded theme with the same id but another palette still
// signals. The member is written before the signal, which lets listeners read the new value.
void ThemeEngine::setCurrent(const AppThemeDefinition &theme) {
    if (theme == m_current)
        return;
    m_current = theme;
    emit currentChanged();
}

void ThemeEngine::assignAppearanceMode(ThemeAppearanceMode mode) {
    if (mode == m_appearanceMode)
        return;
    m_appearanceMode = mode;
    emit appearanceModeChanged();
}

void ThemeEngine::assignTitleFontPreset(ThemeTitleFontPreset preset) {
    if (preset == m_titleFontPreset)
        return;
    m_titleFontPreset = preset;
    emit titleFontPresetChanged();
}

void ThemeEngine::assignWallpaperData(const std::optional<QByteArray> &data) {
    if (data == m_wallpaperData)
        return;
    m_wallpaperData = data;
    emit wallpaperDataChanged();
}

void ThemeEngine::assignWallpaperScrim(double value) {
    if (value == m_wallpaperScrim)
        return;
    m_wallpaperScrim = value;
    emit wallpaperScrimChanged();
}

// sync writes at once, so a failure shows in status here. It is only logged: the choice stays in
// force for this run.
void ThemeEngine::store(const QString &key, const QVariant &value) {
    m_defaults->setValue(key, value);
    m_defaults->sync();
    if (m_defaults->status() != QSettings::NoError)
        qCWarning(lcThemeKit) << "cannot save the theme setting" << key << "to"
                              << m_defaults->fileName();
}

// An unknown id changes nothing. Choosing the theme already in force sends no signal but is
// stored, which makes a fallback choice permanent.
void ThemeEngine::selectTheme(const QString &id) {
    for (const auto &t : m_themes) {
        if (t.id == id) {
            // The signal has to precede setCurrent, as the cross-fade grabs the old look inside
            // it.
            if (!(t == m_current))
                emit lookAboutToChange(lookFadeMs);
            setCurrent(t);
            store(key(selectedThemeSuffix), t.id);
            return;
        }
    }
}

// Stored even when unchanged, so a missing or unreadable setting is replaced.
void ThemeEngine::setAppearanceMode(ThemeAppearanceMode mode) {
    if (mode != m_appearanceMode)
        emit lookAboutToChange(lookFadeMs);
    assignAppearanceMode(mode);
    store(key(appearanceSuffix), rawValue(mode));
}

void ThemeEngine::setTitleFontPreset(ThemeTitleFontPreset preset) {
    if (preset != m_titleFontPreset)
        emit lookAboutToChange(titleFontFadeMs);
    assignTitleFontPreset(preset);
    store(key(titleFontSuffix), rawValue(preset));
}

WallpaperResult ThemeEngine::setWallpaper(const QByteArray &data) {
    // QSaveFile writes beside the target and replaces it at commit, so a failed save leaves the
    // earlier wallpaper on disk and in memory.
    QSaveFile file(m_wallpaperFilePath);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        foundation::makePrivate(file);
    // A short write counts as a failure; && skips the remaining steps after the first one that
    // fails.
    ok = ok && file.write(data) == data.size();
    ok = ok && file.commit();
    if (!ok) {
        const QString message = file.errorString();
        file.cancelWriting();
        qCWarning(lcThemeKit) << "cannot save the wallpaper to" << m_wallpaperFilePath << message;
        return foundation::fail(foundation::ErrorKind::Io, message.toStdString());
    }
    if (data != m_wallpaperData)
        emit lookAboutToChange(lookFadeMs);
    assignWallpaperData(data);
    return {};
}

WallpaperResult ThemeEngine::clearWallpaper() {
    const QFileInfo info(m_wallpaperFilePath);
    // exists() follows links, so a link to a missing target needs the second test. With nothing
    // there, clearing succeeds.
    if (info.exists() || info.isSymLink()) {
        QFile file(m_wallpaperFilePath);
        if (!file.remove()) {
            const QString message = info.isDir() ? QStringLiteral("the wallpaper path is a folder")
                                                 : file.errorString();
            qCWarning(lcThemeKit) << "cannot remove the wallpaper" << m_wallpaperFilePath
                                  << message;
            return foundation::fail(foundation::ErrorKind::Io, message.toStdString());
        }
    }
    if (m_wallpaperData)
        emit lookAboutToChange(lookFadeMs);
    assignWallpaperData(std::nullopt);
    return {};
}

void ThemeEngine::setWallpaperScrim(double value) {
    // The clamped value is both kept and stored: 1.2 becomes 0.92, 0 becomes 0.35.
    const double clamped = clampWallpaperScrim(value);
    assignWallpaperScrim(clamped);
    store(key(scrimSuffix), clamped);
}

// None leaves the choice to the system. themeDefault answers from the selected theme's stored
// brightness, since m_current is not a resolved copy.
std::optional<ThemeColorScheme> ThemeEngine::preferredColorScheme() const {
    switch (m_appearanceMode) {
    case ThemeAppearanceMode::themeDefault:
        return m_current.isDark ? ThemeColorScheme::dark : ThemeColorScheme::light;
    case ThemeAppearanceMode::system:
        return std::nullopt;
    case ThemeAppearanceMode::light:
        return ThemeColorScheme::light;
    case ThemeAppearanceMode::dark:
        return ThemeColorScheme::dark;
    }
    return std::nullopt;
}

// systemScheme matters in system mode alone; with themeDefault, dark stays empty and the theme
// keeps its own brightness. A dark theme with a second palette under a light system gets dark =
// false and so takes altColor.
AppThemeDefinition ThemeEngine::resolvedTheme(const std::optional<AppThemeDefinition> &theme,
                                              ThemeColorScheme systemScheme) const {
    std::optional<bool> dark;
    switch (m_appearanceMode) {
    case ThemeAppearanceMode::themeDefault:
        break;
    case ThemeAppearanceMode::system:
        dark = systemScheme == ThemeColorScheme::dark;
        break;
    case ThemeAppearanceMode::light:
        dark = false;
        break;
    case ThemeAppearanceMode::dark:
        dark = true;
        break;
    }
    const AppThemeDefinition &base = theme ? *theme : m_current;
    return base.resolved(dark, familyOverride(m_titleFontPreset));
}

} // namespace hqxthemekit
