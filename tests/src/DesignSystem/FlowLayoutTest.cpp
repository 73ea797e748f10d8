/*
 * Tests a layout that sets items side by side and wraps them into lines, as pure arithmetic first
 * and then on real widgets. The arithmetic takes a spacing, an optional width and the item sizes,
 * and returns the total size and a top-left point for each item. The widget test adds margins and
 * a hidden child, and checks that size hints, heights for widths and final geometries agree.
 */
#include "DesignSystem/FlowLayout.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

using designsystem::arrangeFlow;
using designsystem::FlowLayout;

namespace {

struct ArrangeCase {
    const char *name;
    double spacing;
    std::optional<double> width;
    std::vector<QSizeF> sizes;
    QSizeF size;
    std::vector<QPointF> points;
};

TEST(FlowLayout, ArrangeWrapsLinesLeadingAndTopAligned) {
    // In the first case two items take 40 + 8 + 40 = 88 and a third would need 136, more than 100,
    // so it wraps to y = 10 + 8 = 18. In the tallest-item case the first line is 30 high, so the
    // next starts at 30 + 4 = 34 and the total is 34 + 7 = 41.
    const std::vector<ArrangeCase> cases = {
        {"three 40-wide in 100 wrap after two",
         8,
         100.0,
         {{40, 10}, {40, 10}, {40, 10}},
         {88, 28},
         {{0, 0}, {48, 0}, {0, 18}}},
        {"a too-wide first item stays on line one",
         8,
         100.0,
         {{150, 10}, {40, 10}},
         {150, 28},
         {{0, 0}, {0, 18}}},
        {"an item ending exactly at the width stays",
         10,
         100.0,
         {{45, 5}, {45, 5}},
         {100, 5},
         {{0, 0}, {55, 0}}},
        {"line height is the tallest item of the line",
         4,
         50.0,
         {{20, 10}, {20, 30}, {20, 7}},
         {44, 41},
         {{0, 0}, {24, 0}, {0, 34}}},
        {"no width proposed never wraps",
         8,
         std::nullopt,
         {{400, 10}, {400, 12}},
         {808, 12},
         {{0, 0}, {408, 0}}},
        {"no items", 8, 100.0, {}, {0, 0}, {}},
    };
    for (const ArrangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = arrangeFlow(c.spacing, c.width, c.sizes);
        EXPECT_EQ(a.size, c.size);
        EXPECT_EQ(a.points, c.points);
    }
}

QWidget *fixedChild(QWidget *parent, int w, int h) {
    auto *child = new QWidget(parent);
    child->setFixedSize(w, h);
    return child;
}

TEST(FlowLayout, PlacesWidgetsAndItsHeightFollowsItsWidth) {
    int argc = 1;
    char arg0[] = "test";
    char *argv[] = {arg0, nullptr};
    QApplication app(argc, argv);

    QWidget host;
    auto *layout = new FlowLayout(&host, 8);
    layout->setContentsMargins(5, 5, 5, 5);
    QWidget *a = fixedChild(&host, 40, 10);
    QWidget *hidden = fixedChild(&host, 40, 10);
    QWidget *b = fixedChild(&host, 40, 20);
    QWidget *c = fixedChild(&host, 40, 10);
    for (QWidget *w : {a, hidden, b, c})
        layout->addWidget(w);
    // The host is never shown, so none of the children is visible on screen; the explicit hide is
    // what sets this one apart.
    hidden->hide();

    EXPECT_TRUE(layout->hasHeightForWidth());
    // The 10 is the margins of 5 on both sides. Three children count: 3 * 40 + 2 * 8 = 136, with
    // neither width nor spacing for the hidden one.
    EXPECT_EQ(layout->sizeHint(), QSize(10 + 136, 10 + 20));
    // 110 leaves 100 inside the margins, room for a and b (88) but not for c, so the lines are 20
    // and 10 high with 8 between.
    EXPECT_EQ(layout->heightForWidth(110), 10 + 20 + 8 + 10);
    EXPECT_EQ(layout->heightForWidth(200), 10 + 20);
    EXPECT_EQ(layout->sizeForWidth(110), QSize(10 + 88, 10 + 38));

    layout->setGeometry(QRect(0, 0, 110, 48));
    EXPECT_EQ(a->geometry(), QRect(5, 5, 40, 10));
    // b starts at 5 + 40 + 8 = 53, as if the hidden child were absent; c starts the second line at
    // 5 + 20 + 8 = 33.
    EXPECT_EQ(b->geometry(), QRect(53, 5, 40, 20));
    EXPECT_EQ(c->geometry(), QRect(5, 33, 40, 10));

    // The host's own size hint comes through the layout.
    layout->setFlowSpacing(0);
    EXPECT_EQ(host.sizeHint(), QSize(10 + 120, 10 + 20));
}

} // namespace
