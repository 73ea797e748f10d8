#pragma once

#include "HQXThemeKit/ThemeDefinition.h"
#include "HQXThemeKit/ThemeStudioGeometry.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QAbstractButton>
#include <QMarginsF>
#include <QStaticText>
#include <QString>

#include <functional>
#include <optional>

class QLayout;
class QPainter;

// Small building blocks of the theme studio and its previews.
namespace hqxthemekit {

class ThemeContext;

// A fixed text of the kit, looked up in the interface language's table.
QString kitText(const char *key);

// A text in a theme font and a colour token of the theme in force, wrapped to the width and cut
// with an ellipsis after `maxLines` lines (0: as many lines as it needs).
class StudioText : public ThemedWidget {
    Q_OBJECT

public:
    struct Style {
        Style(double size, QFont::Weight weight, ThemeFontRole role,
              QString ThemeColorTokens::*color, std::optional<ThemeFontDesign> design = {},
              int maxLines = 0)
            : size(size), weight(weight), role(role), color(color), design(design),
              maxLines(maxLines) {}
        double size;
        QFont::Weight weight;
        ThemeFontRole role;
        QString ThemeColorTokens::*color;
        std::optional<ThemeFontDesign> design;
        int maxLines;              // 0: as many lines as the text needs
        bool sectionLabel = false; // upper-cased when the theme's labels are
    };
    StudioText(const QString &text, Style style, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The text as drawn (upper-cased for a section label when the theme asks for it).
    QString shownText() const;
    void setStyle(Style style);
    // A font or colour that replaces the style's (the title-font samples).
    void setFontOverride(std::optional<ThemeFontSpec> spec);
    void setColorOverride(std::optional<QColor> color);
    QFont currentFont() const;
    QColor currentColor() const;
    // Lines the text takes at a width, after the cut.
    int lineCountAt(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    struct Laid {
        QList<QStaticText> lines;
        double lineHeight = 0;
    };
    // The lines at a width, shaped once per text, font and width: layout passes ask for the
    // height at a few widths and every repaint draws the same lines again.
    const Laid &layoutAt(double width) const;
    void forgetLayout();

    QString m_text;
    Style m_style;
    std::optional<ThemeFontSpec> m_fontOverride;
    std::optional<QColor> m_colorOverride;
    mutable std::optional<QFont> m_font;
    mutable QList<QPair<double, Laid>> m_laid; // most recent first
};

// The studio's radio dot, in the accent and a border token of the theme in force.
class RadioDot : public ThemedWidget {
    Q_OBJECT

public:
    RadioDot(bool selected, QString ThemeColorTokens::*border, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    RadioDotGeometry geometry() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    bool m_selected;
    QString ThemeColorTokens::*m_border;
    QPixmap m_picture;
    QString m_pictureKey;
};

// What a painted chip looks like in a theme at a scale.
struct ChipLook {
    ThemeFontSpec font;
    double padH = 0;
    double padV = 0;
    double radius = -1; // negative: a capsule
    QColor fill;
    QColor text;
    QColor outline; // invalid: none
    double outlineWidth = 0;
};
// A text on a rounded fill: a button (clickable) or the picture of one.
class PaintedChip : public QAbstractButton {
    Q_OBJECT

public:
    using Look = std::function<ChipLook(const AppThemeDefinition &, double k)>;
    PaintedChip(const QString &text, Look look, QWidget *parent = nullptr);
    ChipLook look() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    ThemeContextTracker *m_tracker;
};
// The accent chip: `size` semibold body text in onAccent on accent.
PaintedChip::Look accentChipLook(double size, double padH, double padV,
                                 std::function<double(const AppThemeDefinition &, double)> radius);

// Draws a tile's face (a rounded rectangle filled and outlined, the outline inside `size`) at the
// painter's origin. The corners and one slice of each edge are drawn once per look and stretched,
// so that a tile of any size costs a few copies.
void paintTileFace(QPainter &p, const QSize &size, const TileStyle &style);
// The focus ring of a tile drawn with `style`, inside its outline, while `tile` shows the focus.
void paintTileFocus(QPainter &p, const QWidget *tile, const TileStyle &style, double k);

// Keeps a layout's spacing and margins (points) times the UI scale of `owner`'s context.
void scaleLayout(QWidget *owner, QLayout *layout, double spacing, QMarginsF margins = {});

// A context for `root` and everything below it that draws with `theme` at the UI scale of
// `scaleSource`'s context. Owned by `root`.
ThemeContext *overrideContext(QWidget *root, QWidget *scaleSource, const AppThemeDefinition &theme);

} // namespace hqxthemekit
