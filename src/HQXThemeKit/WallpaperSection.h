#pragma once

#include "HQXThemeKit/ThemedSurfaces.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <optional>

class QSlider;

namespace hqxthemekit {

class PaintedChip;
class StudioText;
class ThemeStudioView;

// The stored wallpaper filling a 78 × k by 102 × k frame (cropped to its aspect), or the
// placeholder when none is stored or the bytes do not decode. Decodes once per stored bytes.
class WallpaperThumbnail : public ThemedWidget {
    Q_OBJECT

public:
    explicit WallpaperThumbnail(ThemeEngine &engine, QWidget *parent = nullptr);
    // Whether the stored bytes show as a picture (else the placeholder).
    bool showsPicture();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    const QImage *picture();

    ThemeEngine &m_engine;
    QByteArray m_decodedFrom;
    QSize m_decodedSize;
    QImage m_decoded;
};

// The third customisation section: the learner's own wallpaper (thumbnail, choose and remove
// buttons, the last error) and, while one is stored, the slider of its veil.
class WallpaperSection : public ThemedCard {
    Q_OBJECT

public:
    explicit WallpaperSection(ThemeStudioView &studio, QWidget *parent = nullptr);
    void refresh();

    WallpaperThumbnail *thumbnail() const { return m_thumbnail; }
    PaintedChip *chooseButton() const { return m_choose; }
    PaintedChip *removeButton() const { return m_remove; }
    StudioText *errorText() const { return m_error; }
    QWidget *scrimBlock() const { return m_scrimBlock; }
    QSlider *scrimSlider() const { return m_slider; }
    StudioText *scrimPercentText() const { return m_percent; }

private:
    ThemeStudioView &m_studio;
    WallpaperThumbnail *m_thumbnail;
    PaintedChip *m_choose;
    PaintedChip *m_remove;
    StudioText *m_error;
    QWidget *m_scrimBlock;
    QSlider *m_slider;
    StudioText *m_percent;
};

} // namespace hqxthemekit
