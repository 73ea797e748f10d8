#pragma once

#include "HQXThemeKit/ThemeEngine.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace platform {
class AdaptiveGridLayout;
}

namespace hqxthemekit {

class RadioDot;
class StudioText;
class ThemeStudioView;

// Display name and description of a title-font preset, looked up in the kit's table.
QString fontTitle(ThemeTitleFontPreset preset);
QString fontSubtitle(ThemeTitleFontPreset preset);

// One preset: a sample heading in the typeface it gives, a radio dot, its name and description.
// A click makes it the engine's preset.
class FontTile : public QAbstractButton {
    Q_OBJECT

public:
    explicit FontTile(ThemeTitleFontPreset preset, QWidget *parent = nullptr);
    // `family`: the title family the preset gives (the current theme's own for themeDefault).
    void present(bool selected, const QString &family, const AppThemeDefinition &studio, double k);
    ThemeTitleFontPreset preset() const { return m_preset; }
    bool isSelectedTile() const { return m_selected; }
    StudioText *sample() const { return m_sample; }
    RadioDot *radioDot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeTitleFontPreset m_preset;
    bool m_selected = false;
    AppThemeDefinition m_studio;
    double m_k = 1;
    bool m_laidOut = false;
    StudioText *m_sample;
    RadioDot *m_dot;
    StudioText *m_name;
    StudioText *m_description;
};

// The last customisation section: the six title-font presets with the host's note on fonts (or
// the kit's own), in an adaptive grid (columns of at least 220 × k; two when embedded).
class TitleFontSection : public QWidget {
    Q_OBJECT

public:
    explicit TitleFontSection(ThemeStudioView &studio, QWidget *parent = nullptr);
    void refresh();
    const QList<FontTile *> &tiles() const { return m_tiles; }
    StudioText *note() const { return m_note; }
    platform::AdaptiveGridLayout *grid() const { return m_grid; }

private:
    ThemeStudioView &m_studio;
    StudioText *m_note;
    platform::AdaptiveGridLayout *m_grid;
    QList<FontTile *> m_tiles;
};

} // namespace hqxthemekit
