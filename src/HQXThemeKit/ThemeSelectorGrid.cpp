/*
 * Builds and updates the theme tiles of the selector grid. Refreshing compares the engine's
 * catalog with the existing tiles by id, rebuilds them when ids or their order differ, then pushes
 * the resolved theme, selection, studio theme and scale into each tile. A tile keeps the last
 * studio theme, selection and scale, because painting reads them later. A click only tells the
 * engine which theme to select; the tiles show the change at the next refresh.
 */
#include "HQXThemeKit/ThemeSelectorGrid.h"

#include "HQXThemeKit/ThemeMiniMockup.h"
#include "HQXThemeKit/ThemeStudioGeometry.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemeStudioView.h"
#include "Platform/AdaptiveGridLayout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace hqxthemekit {

namespace {
int px(double v) {
    return static_cast<int>(std::round(v));
}
} // namespace

// The children are created without a parent; the layout installed on the tile adopts them. The
// classic theme and empty texts are placeholders until present() fills them in. The
// height-for-width policy lets the tile grow when a narrow column wraps the tagline.
ThemeTile::ThemeTile(const QString &themeId, QWidget *parent)
    : QAbstractButton(parent), m_id(themeId) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_mini = new ThemeMiniMockupView(AppThemeDefinition::classicFallback(), false, 1);
    m_dot = new RadioDot(false, &ThemeColorTokens::textSecondary);
    StudioText::Style name{15, QFont::Bold, ThemeFontRole::title, &ThemeColorTokens::text};
    name.maxLines = 1;
    m_name = new StudioText(QString(), name);
    StudioText::Style tagline{12, QFont::Normal, ThemeFontRole::body,
                              &ThemeColorTokens::textSecondary};
    tagline.maxLines = 2;
    m_tagline = new StudioText(QString(), tagline);
    // The button itself must get the clicks that land on its texts.
    for (QWidget *w : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_tagline)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_mini);
    auto *row = new QHBoxLayout;
    auto *dotBox = new QVBoxLayout;
    dotBox->setContentsMargins(0, 0, 0, 0);
    dotBox->addWidget(m_dot);
    // The stretch keeps the dot at the top, level with the name, when the tagline takes two lines.
    dotBox->addStretch(1);
    row->addLayout(dotBox);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_name);
    texts->addWidget(m_tagline);
    row->addLayout(texts, 1);
    column->addLayout(row);
    column->addStretch(1);
}

void ThemeTile::present(const AppThemeDefinition &resolved, bool selected,
                        const AppThemeDefinition &studio, double k) {
    // Both flags compare against the stored values, so they must be computed before the members
    // are overwritten.
    const bool restyle = !(studio == m_studio) || selected != m_selected || k != m_k;
    // m_k starts at 1, so without m_laidOut a first call with k = 1 would leave the spacings
    // unset.
    const bool rescale = k != m_k || !m_laidOut;
    m_selected = selected;
    m_studio = studio;
    m_k = k;
    m_laidOut = true;
    m_mini->setCandidate(resolved, selected, k);
    m_dot->setSelected(selected);
    m_name->setText(resolved.localizedName());
    m_name->setFontOverride(
        resolved.fontSpec(15, k, QFont::Bold, std::nullopt, ThemeFontRole::title));
    m_tagline->setText(resolved.localizedTagline());
    setAccessibleName(resolved.localizedName());
    setAccessibleDescription(resolved.localizedTagline());

    // Setting a spacing invalidates the layout even when it stays the same.
    if (rescale) {
        auto *column = static_cast<QVBoxLayout *>(layout());
        column->setSpacing(px(10 * k));
        column->setContentsMargins(px(10 * k), px(10 * k), px(10 * k), px(10 * k));
        // These index lookups and casts depend on the order of insertion in the constructor:
        // miniature then row in the column, dot box then texts in the row.
        auto *row = static_cast<QHBoxLayout *>(column->itemAt(1)->layout());
        row->setSpacing(px(9 * k));
        row->setContentsMargins(px(4 * k), 0, px(4 * k), 0);
        row->itemAt(0)->layout()->setContentsMargins(0, px(2 * k), 0, 0);
        static_cast<QVBoxLayout *>(row->itemAt(1)->layout())->setSpacing(px(3 * k));
    }
    if (restyle)
        update();
}

void ThemeTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const TileStyle style = themeTileStyle(m_studio, m_selected, m_k);
    paintTileFace(p, size(), style);
    paintTileFocus(p, this, style, m_k);
}

ThemeSelectorGrid::ThemeSelectorGrid(ThemeStudioView &studio, QWidget *parent)
    : QWidget(parent), m_studio(studio) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, column, 12);
    m_title = makeSectionTitle("KIỂU GIAO DIỆN");
    column->addWidget(m_title);
    // One column is a placeholder; refresh() installs the real rule.
    m_grid = new platform::AdaptiveGridLayout([](double) { return 1; }, 14, 16);
    column->addLayout(m_grid);
}

// Tile i must stand for theme i: the id check or the rebuild ensures it, and the final loop relies
// on it. With different sizes the comparison loop never runs, so it can't index past the tiles.
void ThemeSelectorGrid::refresh() {
    ThemeEngine &engine = m_studio.themeEngine();
    const QList<AppThemeDefinition> &themes = engine.themes();
    bool same = themes.size() == m_tiles.size();
    for (int i = 0; same && i < themes.size(); ++i)
        same = themes[i].id == m_tiles[i]->themeId();
    if (!same) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        for (const AppThemeDefinition &theme : themes) {
            auto *tile = new ThemeTile(theme.id, this);
            // The id is captured by value because the loop's theme reference doesn't outlive the
            // rebuild.
            connect(tile, &QAbstractButton::clicked, this,
                    [this, id = theme.id] { m_studio.themeEngine().selectTheme(id); });
            m_grid->addWidget(tile);
            m_tiles << tile;
        }
    }
    const double k = m_studio.uiScale();
    const bool embedded = m_studio.embedded();
    m_grid->setSpacings(px(14 * k), px(16 * k));
    // The layout calls the rule later, so it holds copies of the mode and scale and has to be
    // replaced on each refresh.
    m_grid->setColumnsRule([embedded, k](double width) {
        return studioGridColumns(embedded, width, 205 * k, 14 * k);
    });
    const AppThemeDefinition &studioTheme = m_studio.theme();
    const ThemeColorScheme scheme = m_studio.systemColorScheme();
    for (int i = 0; i < themes.size(); ++i)
        m_tiles[i]->present(engine.resolvedTheme(themes[i], scheme),
                            themes[i].id == engine.current().id, studioTheme, k);
}

} // namespace hqxthemekit
