#pragma once

#include "HQXThemeKit/ThemeDefinition.h"
#include "HQXThemeKit/ThemeEngine.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace hqxthemekit {

class AdaptiveScrollContainer;
class LivePreviewBanner;
class Segmented;
class StressTestMatrix;
class StudioText;
class SystemColorScheme;
class ThemeSelectorGrid;
class ThemedCard;
class TitleFontSection;
class WallpaperSection;

// The theme kit's customisation screen: a live preview of the theme in force, then either the
// four customisation sections (theme grid, light or dark, own wallpaper, title font) or the
// stress-test matrix of every catalog theme. Every choice goes to the engine, which stores it;
// the studio keeps only its open tab, whether the image importer is open, and the last wallpaper
// error. Draws with the theme of its context (the host's), the preview with the live theme.
class ThemeStudioView : public QWidget {
    Q_OBJECT

public:
    // Makes the host's sample content for the live preview; called once with the live theme, the
    // sample then follows the live theme through the banner's context.
    using PreviewFactory = std::function<QWidget *(const AppThemeDefinition &liveTheme)>;
    enum Mode { customise = 0, contrastCheck = 1 };

    // `embedded`: inside a page without its own scroll view and background (a settings tab);
    // `systemScheme` may be null (light).
    ThemeStudioView(ThemeEngine &engine, SystemColorScheme *systemScheme, bool embedded,
                    std::optional<QString> fontDisclaimer, PreviewFactory preview,
                    QWidget *parent = nullptr);
    // With the kit's DefaultThemePreview.
    ThemeStudioView(ThemeEngine &engine, SystemColorScheme *systemScheme, bool embedded,
                    std::optional<QString> fontDisclaimer = std::nullopt,
                    QWidget *parent = nullptr);

    ThemeEngine &themeEngine() const { return m_engine; }
    ThemeColorScheme systemColorScheme() const;
    // The engine's theme for the appearance mode and title-font preset: what the preview shows.
    AppThemeDefinition liveTheme() const;
    // The theme the host put in force (the studio's context).
    const AppThemeDefinition &theme() const;
    double uiScale() const;
    bool embedded() const { return m_embedded; }
    const std::optional<QString> &fontDisclaimer() const { return m_fontDisclaimer; }

    int mode() const { return m_mode; }
    void setMode(int mode);
    bool showFileImporter() const { return m_showFileImporter; }
    // Opens the image importer (the platform's chooser); its answer goes to importWallpaperFile.
    void openFileImporter();
    // The importer's answer: none (cancelled) changes nothing; a file is read whole and handed
    // to the engine; a failure to read or store it is kept in wallpaperError.
    void importWallpaperFile(const std::optional<QString> &path);
    // Removes the stored wallpaper; a failure is kept in wallpaperError, a success clears only
    // the removal's own message.
    void removeWallpaper();
    const std::optional<QString> &wallpaperError() const { return m_wallpaperError; }

    // The parts, for hosts and tests.
    StudioText *titleText() const { return m_title; }
    LivePreviewBanner *previewBanner() const { return m_banner; }
    Segmented *tabs() const { return m_tabs; }
    ThemeSelectorGrid *themeSelectorGrid() const { return m_grid; }
    ThemedCard *appearanceSection() const { return m_appearance; }
    Segmented *appearanceControl() const { return m_appearanceControl; }
    WallpaperSection *wallpaperSection() const { return m_wallpaper; }
    TitleFontSection *titleFontSection() const { return m_fonts; }
    // Built when the contrast tab first opens.
    StressTestMatrix *stressTestMatrix() const { return m_matrix; }
    QWidget *content() const { return m_content; }
    AdaptiveScrollContainer *scrollContainer() const { return m_scroll; }

signals:
    void modeChanged();
    void wallpaperErrorChanged();

private:
    // Puts the Tab stops in the order the page shows them.
    void orderTabStops();
    void setWallpaperError(std::optional<QString> error);
    void refresh();

    ThemeEngine &m_engine;
    QPointer<SystemColorScheme> m_systemScheme;
    bool m_embedded;
    std::optional<QString> m_fontDisclaimer;
    int m_mode = customise;
    bool m_showFileImporter = false;
    std::optional<QString> m_wallpaperError;

    AdaptiveScrollContainer *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    StudioText *m_title = nullptr;
    LivePreviewBanner *m_banner = nullptr;
    Segmented *m_tabs = nullptr;
    QWidget *m_customise = nullptr;
    ThemeSelectorGrid *m_grid = nullptr;
    ThemedCard *m_appearance = nullptr;
    Segmented *m_appearanceControl = nullptr;
    WallpaperSection *m_wallpaper = nullptr;
    TitleFontSection *m_fonts = nullptr;
    StressTestMatrix *m_matrix = nullptr;
};

// The studio's section title: 11 bold in textSecondary, upper-cased when the theme's labels are.
StudioText *makeSectionTitle(const char *key);

} // namespace hqxthemekit
