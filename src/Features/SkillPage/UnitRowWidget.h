#pragma once
// One unit row of the skill page, painted from its figures: status symbol, title, progress,
// the plants of its first eight items, the fruit count, the best round and the next marker.
// The whole row is one button.

#include <QAbstractButton>
#include <QFont>
#include <QRectF>

#include <vector>

#include "Features/SkillPage/SkillViewModel.h"

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace skillpage {

struct RowFonts {
    QFont title;    // 15 regular
    QFont progress; // 12 regular
    QFont more;     // 10 regular
    QFont fruit;    // 12 regular
    QFont best;     // 13 regular
    QFont next;     // 12 semibold
};

// Where each part of a row sits in a W × H row at UI scale k; parts that are absent are empty.
// A row whose title would be cut on one line takes two: the status, the title and the next
// marker, then the progress, the strip, the fruit count and the best round under the title.
struct RowGeometry {
    bool twoLines = false;
    QRectF status;
    QRectF title;
    QRectF progress;
    std::vector<QRectF> plants;
    QRectF more;
    QRectF fruit;
    QRectF best;
    QRectF nextIcon;
    QRectF nextText;
};
RowGeometry rowGeometry(const UnitRow &row, double width, double height, double k,
                        const RowFonts &fonts);
// The height of a row on one line at scale k: at least 42, or the tallest part.
double rowHeight(double k, const RowFonts &fonts);
// The height of `row` in `width`: one line's, or two lines' when it needs two.
double rowHeight(const UnitRow &row, double width, double k, const RowFonts &fonts);

class UnitRowWidget : public QAbstractButton {
    Q_OBJECT

public:
    explicit UnitRowWidget(const UnitRow &row, QWidget *parent = nullptr);
    void setRow(const UnitRow &row);
    const UnitRow &row() const { return row_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Where the parts of the row sit at its present size.
    RowGeometry parts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RowFonts fonts() const;

    UnitRow row_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace skillpage
