// Lengths given in points follow the interface size of the context they are shown in.
#include "DesignSystem/ScaledLengths.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include "HQXThemeKit/ThemeContext.h"

TEST(ScaledLengths, SpacingsMarginsAndPaddingsFollowTheScale) {
    int argc = 1;
    char name[] = "scaled-lengths";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget window;
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    auto *row = new QHBoxLayout(&window);
    auto *cell = new QWidget;
    auto *grid = new QGridLayout(cell);
    auto *label = new QLabel(QStringLiteral("Đồng bộ"));
    // Cell and label become children of the window here, before their lengths are registered, so
    // the context attached to the window is above them.
    row->addWidget(cell);
    row->addWidget(label);
    designsystem::keepSpacing(&window, row, 10);
    designsystem::keepMargins(&window, row, 18, 14, 18, 0);
    designsystem::keepSpacing(cell, grid, 8);
    designsystem::keepPadding(label, 4, 8, 0, 0);
    // Lengths are rounded to whole pixels. At 1.35, 10 gives 13.5 and becomes 14, 18 gives 24.3
    // and becomes 24, and 4 gives 5.4 and becomes 5. Each row starts from the original points;
    // scaling the already rounded values would drift.
    const struct {
        double k;
        int spacing;
        QMargins margins;
        int grid;
        QMargins padding;
    } cases[] = {{1.0, 10, {18, 14, 18, 0}, 8, {4, 8, 0, 0}},
                 {1.5, 15, {27, 21, 27, 0}, 12, {6, 12, 0, 0}},
                 {1.35, 14, {24, 19, 24, 0}, 11, {5, 11, 0, 0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.k);
        context->setUiScale(c.k);
        EXPECT_EQ(row->spacing(), c.spacing);
        EXPECT_EQ(row->contentsMargins(), c.margins);
        EXPECT_EQ(grid->horizontalSpacing(), c.grid);
        EXPECT_EQ(grid->verticalSpacing(), c.grid);
        EXPECT_EQ(label->contentsMargins(), c.padding);
    }
    // A layout gone before its owner is left alone.
    delete grid;
    // The cell that owned the grid's registration is still alive, so this change of scale reaches
    // a registration whose layout is gone, while the row must still return to 10.
    context->setUiScale(1.0);
    EXPECT_EQ(row->spacing(), 10);
}
