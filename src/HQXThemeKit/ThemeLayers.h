#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace hqxthemekit {

// Image bytes (any format Qt reads) to an image; none when they do not decode.
struct PlatformImageDecoder {
    static std::optional<QImage> image(const QByteArray &bytes);
    // Decoded scaled down to cover `size` pixels (keeping its aspect), never larger than the
    // picture: Qt refuses pictures over its allocation limit at full size.
    static std::optional<QImage> imageCovering(const QByteArray &bytes, const QSize &size);
};

// The pattern of a given theme (deco.bgLayer) over the whole widget, without the background
// colour beneath; for previews of themes other than the one in force.
class ThemePatternLayer : public QWidget {
    Q_OBJECT

public:
    explicit ThemePatternLayer(const AppThemeDefinition &theme, QWidget *parent = nullptr);
    void setTheme(const AppThemeDefinition &theme);
    const AppThemeDefinition &theme() const { return m_theme; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppThemeDefinition m_theme;
    QPixmap m_cache; // drawn pattern, per size and theme
    AppThemeDefinition m_cacheTheme;
};

// The corner decoration of a given theme (deco.cornerDeco) at a scale, over the whole widget;
// lay it over a card or a thumbnail. Lets mouse events through.
class CornerDecorationSlot : public QWidget {
    Q_OBJECT

public:
    CornerDecorationSlot(const AppThemeDefinition &theme, double scale, QWidget *parent = nullptr);
    void setTheme(const AppThemeDefinition &theme);
    const AppThemeDefinition &theme() const { return m_theme; }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppThemeDefinition m_theme;
    double m_scale;
};

} // namespace hqxthemekit
