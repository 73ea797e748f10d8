/*
 * Builds a settings page as one scrolling column and keeps it in step with the theme engine. A
 * choice made in a control goes to the engine, whose change signals come back to refresh(), and
 * that pushes the engine's state into the parts again. The page's own state is small: the open
 * tab, the importer flag and the last wallpaper error. Code that shows, hides or rebuilds parts
 * must end in orderTabStops(), because the Tab order is worked out from the layouts and does not
 * follow them by itself.
 */
#include "HQXThemeKit/ThemeStudioView.h"

#include "HQXThemeKit/DefaultThemePreview.h"
#include "HQXThemeKit/LivePreviewBanner.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/StressTestMatrix.h"
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeSelectorGrid.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "HQXThemeKit/TitleFontSection.h"
#include "HQXThemeKit/WallpaperSection.h"
#include "Platform/ImageFileChooser.h"

#include <QFile>
#include <QLayout>
#include <QVBoxLayout>

#include <limits>

namespace hqxthemekit {

StudioText *makeSectionTitle(const char *key) {
    StudioText::Style style{11, QFont::Bold, ThemeFontRole::body, &ThemeColorTokens::textSecondary};
    style.sectionLabel = true;
    return new StudioText(kitText(key), style);
}

ThemeStudioView::ThemeStudioView(ThemeEngine &engine, SystemColorScheme *systemScheme,
                                 bool embedded, std::optional<QString> fontDisclaimer,
                                 QWidget *parent)
    : ThemeStudioView(
          engine, systemScheme, embedded, std::move(fontDisclaimer),
          [](const AppThemeDefinition &) { return new DefaultThemePreview; }, parent) {}

ThemeStudioView::ThemeStudioView(ThemeEngine &engine, SystemColorScheme *systemScheme,
                                 bool embedded, std::optional<QString> fontDisclaimer,
                                 PreviewFactory preview, QWidget *parent)
    : QWidget(parent), m_engine(engine), m_systemScheme(systemScheme), m_embedded(embedded),
      m_fontDisclaimer(std::move(fontDisclaimer)) {
    m_content = new QWidget;
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, column, 24);

    // Header.
    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, header, 6);
    m_title = new StudioText(
        kitText("Chủ đề & Giao diện"),
        {embedded ? 22.0 : 30.0, QFont::Bold, ThemeFontRole::title, &ThemeColorTokens::text});
    header->addWidget(m_title);
    header->addWidget(
        new StudioText(kitText("Chọn kiểu giao diện, chế độ Sáng/Tối, phông tiêu "
                               "đề và ảnh nền riêng đồng bộ trên toàn ứng dụng."),
                       {14, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::textSecondary}));
    column->addLayout(header);

    // Live preview.
    const AppThemeDefinition live = liveTheme();
    m_banner = new LivePreviewBanner(engine, preview ? preview(live) : nullptr, this);
    m_banner->setLiveTheme(live);
    column->addWidget(m_banner);

    // Tabs.
    m_tabs = new Segmented(
        {{customise, kitText("Chủ đề & Tuỳ biến")}, {contrastCheck, kitText("Kiểm tra WCAG")}},
        m_mode);
    m_tabs->setAccessibleName(kitText("Chủ đề & Giao diện"));
    connect(m_tabs, &Segmented::activated, this, [this](const QVariant &v) { setMode(v.toInt()); });
    column->addWidget(m_tabs, 0, Qt::AlignLeft);

    // The four customisation sections.
    m_customise = new QWidget;
    auto *sections = new QVBoxLayout(m_customise);
    sections->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, sections, 24);
    m_grid = new ThemeSelectorGrid(*this);
    sections->addWidget(m_grid);

    m_appearance = new ThemedCard;
    auto *appearance = new QVBoxLayout(m_appearance);
    scaleLayout(this, appearance, 10);
    appearance->addWidget(makeSectionTitle("SÁNG HAY TỐI"));
    m_appearanceControl =
        new Segmented({{int(ThemeAppearanceMode::themeDefault), kitText("Theo chủ đề")},
                       {int(ThemeAppearanceMode::system), kitText("Theo máy")},
                       {int(ThemeAppearanceMode::light), kitText("Sáng")},
                       {int(ThemeAppearanceMode::dark), kitText("Tối")}},
                      int(engine.appearanceMode()));
    m_appearanceControl->setAccessibleName(kitText("SÁNG HAY TỐI"));
    connect(m_appearanceControl, &Segmented::activated, this, [this](const QVariant &v) {
        m_engine.setAppearanceMode(static_cast<ThemeAppearanceMode>(v.toInt()));
    });
    appearance->addWidget(m_appearanceControl, 0, Qt::AlignLeft);
    sections->addWidget(m_appearance);

    m_wallpaper = new WallpaperSection(*this);
    sections->addWidget(m_wallpaper);
    m_fonts = new TitleFontSection(*this);
    sections->addWidget(m_fonts);
    column->addWidget(m_customise);
    // The stretch is item 4 of the column, after header 0, banner 1, tabs 2 and sections 3; it
    // takes spare height so the parts stay at the top. setMode() relies on these positions.
    column->addStretch(1);

    const double maxWidth = embedded ? std::numeric_limits<double>::max() : 1120;
    m_scroll = new AdaptiveScrollContainer(maxWidth, m_content, &engine);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_scroll);

    // Connected only now, because refresh() dereferences the parts built above.
    connect(&engine, &ThemeEngine::currentChanged, this, &ThemeStudioView::refresh);
    connect(&engine, &ThemeEngine::themesChanged, this, &ThemeStudioView::refresh);
    connect(&engine, &ThemeEngine::appearanceModeChanged, this, &ThemeStudioView::refresh);
    connect(&engine, &ThemeEngine::titleFontPresetChanged, this, &ThemeStudioView::refresh);
    // The wallpaper and its veil change no theme: only the wallpaper section's own state follows
    // them (the backgrounds follow the engine themselves).
    const auto wallpaperChanged = [this] {
        m_wallpaper->refresh();
        orderTabStops();
    };
    // The section is the context object, so these connections end with it and the lambda can't
    // reach a deleted m_wallpaper.
    connect(&engine, &ThemeEngine::wallpaperDataChanged, m_wallpaper, wallpaperChanged);
    connect(&engine, &ThemeEngine::wallpaperScrimChanged, m_wallpaper, wallpaperChanged);
    if (systemScheme)
        connect(systemScheme, &SystemColorScheme::schemeChanged, this, &ThemeStudioView::refresh);
    new ThemeContextTracker(this, [this](ThemeContext *) { refresh(); });
}

ThemeColorScheme ThemeStudioView::systemColorScheme() const {
    // The member is a QPointer, so a scheme object deleted before the studio also reads as light,
    // the same as none given.
    return m_systemScheme ? m_systemScheme->scheme() : ThemeColorScheme::light;
}

AppThemeDefinition ThemeStudioView::liveTheme() const {
    return m_engine.resolvedTheme(std::nullopt, systemColorScheme());
}

const AppThemeDefinition &ThemeStudioView::theme() const {
    return ThemeContext::of(this)->theme();
}

double ThemeStudioView::uiScale() const {
    return ThemeContext::of(this)->uiScale();
}

// Any mode but customise shows the matrix. m_mode is stored before the tab row is told, so a call
// coming back from the row with the same value would end at the first check.
void ThemeStudioView::setMode(int mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_tabs->setSelection(mode);
    // The matrix is built once, on the first visit, and afterwards only shown and hidden. Index 4
    // is the stretch's place: inserting there pushes the stretch to 5 and puts the matrix right
    // after the sections.
    if (mode != customise && !m_matrix) {
        m_matrix = new StressTestMatrix(*this);
        static_cast<QVBoxLayout *>(m_content->layout())->insertWidget(4, m_matrix);
    }
    m_customise->setVisible(mode == customise);
    if (m_matrix)
        m_matrix->setVisible(mode != customise);
    orderTabStops();
    emit modeChanged();
}

void ThemeStudioView::openFileImporter() {
    if (m_showFileImporter)
        return;
    // Set before choose(), so that even an answer given during that call finds the flag up and
    // lowers it; set afterwards, it would stay up and block later openings.
    m_showFileImporter = true;
    // The answer may come after the studio is gone; the QPointer is then null and the answer is
    // dropped.
    QPointer<ThemeStudioView> self(this);
    platform::ImageFileChooser::current().choose(this, kitText("Chọn ảnh"),
                                                 [self](std::optional<QString> path) {
                                                     if (!self)
                                                         return;
                                                     self->m_showFileImporter = false;
                                                     self->importWallpaperFile(path);
                                                 });
}

void ThemeStudioView::importWallpaperFile(const std::optional<QString> &path) {
    if (!path)
        return;
    QFile file(*path);
    QByteArray bytes;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        // readAll() gives back what it got before a failure, so only error() tells a broken read
        // from a whole file. An empty file passes this test and goes to the engine as zero bytes.
        read = file.error() == QFileDevice::NoError;
    }
    if (!read) {
        setWallpaperError(kitText("Chưa đọc được ảnh đã chọn."));
        return;
    }
    if (!m_engine.setWallpaper(bytes)) {
        setWallpaperError(kitText("Chưa lưu được ảnh nền."));
        return;
    }
    setWallpaperError(std::nullopt);
}

void ThemeStudioView::removeWallpaper() {
    const QString failed = kitText("Chưa xoá được ảnh nền.");
    if (!m_engine.clearWallpaper()) {
        setWallpaperError(failed);
        return;
    }
    // Told apart by text: after a failed removal a successful retry clears the message, while one
    // about an unreadable picture stays.
    if (m_wallpaperError == failed)
        setWallpaperError(std::nullopt);
}

void ThemeStudioView::setWallpaperError(std::optional<QString> error) {
    // Failing twice in the same way signals once. Two empty optionals are equal too, so clearing
    // nothing is silent.
    if (error == m_wallpaperError)
        return;
    m_wallpaperError = std::move(error);
    // The section and the Tab order are brought up to date before the signal, so its listeners see
    // the finished page.
    m_wallpaper->refresh();
    orderTabStops();
    emit wallpaperErrorChanged();
}

namespace {

// The Tab stops under `widget` in the order its layouts show them, top to bottom; a stop's own
// inner widgets are its business.
void collectTabStops(QWidget *widget, QList<QWidget *> &stops);

// Items are taken by index, which is drawing order in a vertical box. A stretch is neither widget
// nor layout and is passed over.
void collectTabStops(QLayout *layout, QList<QWidget *> &stops) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            collectTabStops(w, stops);
        else if (QLayout *inner = item->layout())
            collectTabStops(inner, stops);
    }
}

void collectTabStops(QWidget *widget, QList<QWidget *> &stops) {
    // isHidden() and not !isVisible(): a part of a page whose window is not shown yet is invisible
    // without being hidden, and its stops must still count.
    if (widget->isHidden())
        return;
    // TabFocus is one bit of the policy, so StrongFocus matches and ClickFocus does not.
    if (widget->focusPolicy() & Qt::TabFocus) {
        stops.append(widget);
        return;
    }
    if (QLayout *layout = widget->layout())
        collectTabStops(layout, stops);
}

} // namespace

void ThemeStudioView::orderTabStops() {
    // Tiles and buttons made after the sections (the theme tiles come with the catalog) would
    // otherwise follow them: Tab runs down the page as it is drawn.
    QList<QWidget *> stops;
    collectTabStops(m_content, stops);
    // Chains neighbours: for stops A, B, C it sets A to B, then B to C. With none or one the loop
    // does not run.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void ThemeStudioView::refresh() {
    if (!m_banner)
        return;
    m_banner->setLiveTheme(liveTheme());
    m_appearanceControl->setSelection(int(m_engine.appearanceMode()));
    m_grid->refresh();
    m_wallpaper->refresh();
    m_fonts->refresh();
    // Refreshed while hidden too, so it is current when its tab opens again.
    if (m_matrix)
        m_matrix->refresh();
    orderTabStops();
}

} // namespace hqxthemekit
