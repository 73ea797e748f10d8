#pragma once
// The garden's plant grid: one tile per item (plant, title, stage), adaptive columns 94 to 118
// points wide. Painted, and only the tiles in the exposed area are drawn, so a garden of
// thousands of items costs what is on screen. One Tab stop: the arrows, Home, End and the page
// keys move among the tiles, the tile reached becomes the active item; a screen reader reads the
// grid as a list of its tiles.

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "Features/Stats/GardenModel.h"

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace features::stats {

struct GridGeometry {
    int columns = 1;
    double columnWidth = 0; // pixels
    double rowHeight = 0;   // pixels
    double columnGap = 0;
    double rowGap = 0;
    QRectF tile(std::size_t index) const;
    double heightFor(std::size_t count) const;
};

// Columns of 94..118 points with 8 between them in `width` pixels, rows `tileHeight` high with 10
// between them.
GridGeometry gridGeometry(double width, double k, double tileHeight);

class GardenGrid : public QWidget {
    Q_OBJECT

public:
    explicit GardenGrid(QWidget *parent = nullptr);
    void setItems(GardenList items, std::optional<std::string> active);
    const GardenList &items() const { return items_; }
    GridGeometry geometryFor(double width) const;
    // The item under a point, or -1.
    int indexAt(const QPoint &pos) const;
    // The tile the keyboard is on, or -1 without items.
    int currentIndex() const { return items_.empty() ? -1 : current_; }
    // The active item's tile, or -1.
    int activeIndex() const;
    // Puts the keyboard on the tile at `index` and makes its item the active one.
    void setCurrentIndex(int index);
    // What a screen reader reads for the tile at `index`: its title and its stage.
    QString tileText(std::size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void itemClicked(const std::string &ref);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    double tileHeight() const;
    void announceCurrent();

    GardenList items_;
    std::optional<std::string> active_;
    int current_ = 0;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace features::stats
