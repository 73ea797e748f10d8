#pragma once
// Stands in for the adaptive lazy grid of declarative views (shared by the screens and the kits).
// A grid whose number of columns follows the width it is given: items fill the rows in order,
// the columns share the width equally, and a row is as tall as its tallest item. The column
// count comes from a rule given at construction (see adaptiveColumns and firstFitColumns).

#include <QLayout>
#include <QList>

#include <functional>
#include <vector>

namespace platform {

// As many columns of at least `minWidth` as fit (at least one).
int adaptiveColumns(double width, double minWidth, double spacing);
// The first of `choices` whose columns of at least `minWidth` fit; else the last choice.
int firstFitColumns(double width, double minWidth, double spacing, const std::vector<int> &choices);

class AdaptiveGridLayout : public QLayout {
public:
    // `columnsFor` turns the available width into a column count; spacings in pixels.
    AdaptiveGridLayout(std::function<int(double width)> columnsFor, int columnSpacing,
                       int rowSpacing, QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    void setSpacings(int columnSpacing, int rowSpacing);
    void setColumnsRule(std::function<int(double width)> columnsFor);
    int columnsAt(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (or only measures when `apply` is false); returns the height.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    std::function<int(double)> columnsFor_;
    int columnSpacing_;
    int rowSpacing_;
};

} // namespace platform
