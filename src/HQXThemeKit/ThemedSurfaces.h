#pragma once

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>

namespace hqxthemekit {

class ThemeEngine;

// Base of the kit's painted widgets: follows its theme context (or an override theme) and
// repaints when it changes.
class ThemedWidget : public QWidget {
    Q_OBJECT

public:
    explicit ThemedWidget(QWidget *parent = nullptr);
    // Draw with this theme instead of the context's.
    void setOverrideTheme(const std::optional<AppThemeDefinition> &theme);
    const AppThemeDefinition &theme() const;
    double uiScale() const;
    ThemeContext *context() const { return m_tracker->context(); }

protected:
    // Called when the theme or the scale in force changes.
    virtual void themeChanged();

private:
    ThemeContextTracker *m_tracker;
    std::optional<AppThemeDefinition> m_override;
};

// The window background: the theme's background colour with the user's wallpaper under its veil,
// or the theme's pattern. The picture under the veil is cached per size, pixel ratio, theme and
// wallpaper from the second paint of that look on, so that a change of the veil only fills the
// veil again.
class ThemedBackgroundLayer : public ThemedWidget {
    Q_OBJECT

public:
    // `engine` provides the wallpaper and its veil; none shows no wallpaper.
    explicit ThemedBackgroundLayer(ThemeEngine *engine, bool allowWallpaper = true,
                                   QWidget *parent = nullptr);
    // Draws the layer as it looks at `size`, its top left at `origin`, where `exposed` (in the
    // painter's coordinates) needs it.
    void paintLayer(QPainter &p, const QPoint &origin, const QSize &size, const QRect &exposed);
    void paintLayer(QPainter &p, const QPoint &origin, const QSize &size, const QRegion &exposed);
    // Renders the layer at a size (the studio's tests and benchmarks).
    QPixmap renderLayer(const QSize &size, double devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    // The colour and the wallpaper or the pattern, without the veil.
    const QPixmap &base(const QSize &size, double devicePixelRatio);
    // Whether the kept picture is that of this size, ratio, theme and wallpaper.
    bool baseFits(const QSize &size, double devicePixelRatio,
                  const std::optional<QByteArray> &wallpaper) const;
    // Paints the colour and the wallpaper or the pattern at `size`; whether a picture showed.
    bool drawBase(QPainter &p, const QSize &size, double devicePixelRatio,
                  const std::optional<QByteArray> &wallpaper);
    static QSize pixelSize(const QSize &size, double devicePixelRatio);
    // The veil over the wallpaper; none when no wallpaper shows.
    std::optional<QColor> veil() const;
    std::optional<QByteArray> shownWallpaper() const;

    QPointer<ThemeEngine> m_engine;
    bool m_allowWallpaper;
    QPixmap m_base;
    AppThemeDefinition m_baseTheme;
    std::optional<QByteArray> m_baseWallpaper;
    bool m_baseHasPicture = false;
    // The look last drawn straight, without the kept picture.
    QSize m_directPixels;
    double m_directDpr = 0;
    AppThemeDefinition m_directTheme;
    std::optional<QByteArray> m_directWallpaper;
};

// The surface under every panel: radius, fill or glass, border, corner decoration and shadow of
// the theme. A container: give it a layout; its contents margins keep the padding and the room
// for the shadow.
class ThemedCard : public ThemedWidget {
    Q_OBJECT

public:
    // `padding` in points, times the UI scale (none: 18); `decorated` asks for the theme's
    // corner decoration (two decorations are drawn on every card anyway).
    explicit ThemedCard(std::optional<double> padding = std::nullopt, bool decorated = false,
                        QWidget *parent = nullptr);
    CardStyle style() const;
    // The card's face inside the widget.
    QRectF faceRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void updateMargins();
    std::optional<double> m_padding;
    bool m_decorated;
    // The painted chrome (shadow, face, border, decoration), redrawn only when the size, the
    // pixel ratio or the theme changes.
    QPixmap m_chrome;
    AppThemeDefinition m_chromeTheme;
    double m_chromeScale = 0;
    // The look last drawn straight, without the kept picture.
    QSize m_directPixels;
    double m_directDpr = 0;
    AppThemeDefinition m_directTheme;
    double m_directScale = 0;
};

// A small tinted pill label; the text is upper-cased when the theme asks for it.
class ThemedBadge : public ThemedWidget {
    Q_OBJECT

public:
    explicit ThemedBadge(const QString &text, std::optional<QColor> color = std::nullopt,
                         QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    // None: the theme's accent.
    void setColor(std::optional<QColor> color);
    std::optional<QColor> color() const { return m_color; }
    BadgeStyle style() const { return badgeStyle(theme(), uiScale(), m_text); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::optional<QColor> m_color;
};

// A rounded track with a fill of value / total.
class ThemedProgressBar : public ThemedWidget {
    Q_OBJECT

public:
    explicit ThemedProgressBar(double value = 0, double total = 1, double height = 8,
                               std::optional<QColor> tint = std::nullopt,
                               QWidget *parent = nullptr);
    void setValue(double value, double total);
    ProgressGeometry geometryFor(double width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    double m_total;
    double m_height;
    std::optional<QColor> m_tint;
};

// A vertically scrolling page: the content limited to maxWidth × UI scale, padded 24 × UI scale,
// centred, over the themed background. It is no focus stop itself: its focus goes to the content.
class AdaptiveScrollContainer : public QScrollArea {
    Q_OBJECT

public:
    AdaptiveScrollContainer(double maxWidth, QWidget *content, ThemeEngine *engine,
                            QWidget *parent = nullptr);
    // Width of the content column in a viewport of the given width.
    static double columnWidth(double viewportWidth, double maxWidth, double k);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The scroll area takes its viewport's paint events: the background layer is drawn here.
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    double m_maxWidth;
    QWidget *m_content;
    QWidget *m_page;
    ThemedBackgroundLayer *m_background;
    ThemeContextTracker *m_tracker;
};

} // namespace hqxthemekit
