#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace platform {
class AdaptiveGridLayout;
}

namespace hqxthemekit {

class RadioDot;
class StudioText;
class ThemeMiniMockupView;
class ThemeStudioView;

// One theme of the selector grid: its miniature in the learner's appearance mode and title
// font, a radio dot, its name in its own title font and its tagline. A click selects the theme.
class ThemeTile : public QAbstractButton {
    Q_OBJECT

public:
    explicit ThemeTile(const QString &themeId, QWidget *parent = nullptr);
    // `resolved`: the candidate for the appearance mode and preset; `studio`: the theme the tile
    // itself is drawn with.
    void present(const AppThemeDefinition &resolved, bool selected,
                 const AppThemeDefinition &studio, double k);
    const QString &themeId() const { return m_id; }
    bool isSelectedTile() const { return m_selected; }
    ThemeMiniMockupView *miniature() const { return m_mini; }
    RadioDot *radioDot() const { return m_dot; }
    StudioText *nameText() const { return m_name; }
    StudioText *taglineText() const { return m_tagline; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    bool m_selected = false;
    AppThemeDefinition m_studio;
    double m_k = 1;
    bool m_laidOut = false;
    ThemeMiniMockupView *m_mini;
    RadioDot *m_dot;
    StudioText *m_name;
    StudioText *m_tagline;
};

// The first customisation section: a tile for every catalog theme, in an adaptive grid (columns
// of at least 205 × k; two when the studio is embedded).
class ThemeSelectorGrid : public QWidget {
    Q_OBJECT

public:
    explicit ThemeSelectorGrid(ThemeStudioView &studio, QWidget *parent = nullptr);
    // Rebuilds the tiles when the catalog changed, else updates them in place.
    void refresh();
    const QList<ThemeTile *> &tiles() const { return m_tiles; }
    platform::AdaptiveGridLayout *grid() const { return m_grid; }

private:
    ThemeStudioView &m_studio;
    StudioText *m_title;
    platform::AdaptiveGridLayout *m_grid;
    QList<ThemeTile *> m_tiles;
};

} // namespace hqxthemekit
