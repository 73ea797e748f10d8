/*
 * Tests the choice between alternative arrangements by the width at hand, first as a plain
 * function on numbers and then in a widget. The widget gets three arrangements in order of
 * preference, from wide and low to narrow and tall, so each height tells which one was measured.
 * Changing its geometry, or the minimum width of an arrangement, makes it choose again.
 */
#include "DesignSystem/FirstFit.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using designsystem::FirstFit;
using designsystem::firstFitting;

namespace {

TEST(FirstFit, TheFirstAlternativeWithinTheWidthWinsElseTheLast) {
    const struct {
        const char *name;
        std::vector<int> minimums;
        int width;
        int chosen;
    } cases[] = {
        {"the first fits", {500, 300, 100}, 600, 0},
        {"exactly the width fits", {500, 300, 100}, 300, 1},
        {"a later one fits", {500, 300, 100}, 299, 2},
        {"none fits: the last", {500, 300, 100}, 50, 2},
        {"an earlier one narrower than a later one", {200, 300}, 250, 0},
        {"no alternatives", {}, 100, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firstFitting(c.minimums, c.width), c.chosen) << c.name;
}

// An arrangement of a least width and a height, holding a field that takes the focus.
QWidget *arrangement(int minimumWidth, int height) {
    auto *w = new QWidget;
    auto *box = new QVBoxLayout(w);
    // Without margins the field's minimum width and fixed height are exactly those of the
    // arrangement.
    box->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit;
    field->setMinimumWidth(minimumWidth);
    field->setFixedHeight(height);
    box->addWidget(field);
    return w;
}

TEST(FirstFit, ShowsOnlyTheChosenArrangementAndFollowsItsHeight) {
    int argc = 1;
    char name[] = "first-fit";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QWidget window;
    auto *fit = new FirstFit(&window);
    QWidget *wide = arrangement(400, 20);
    QWidget *middle = arrangement(250, 40);
    QWidget *narrow = arrangement(100, 60);
    for (QWidget *w : {wide, middle, narrow})
        fit->addAlternative(w);
    window.show();

    // The widget can shrink as far as its narrowest arrangement, 100, and not just to the first
    // one's 400.
    EXPECT_EQ(fit->minimumSizeHint().width(), 100);
    EXPECT_EQ(fit->heightForWidth(500), 20);
    // 300 is below 400 but not below 250, so the middle arrangement answers with its height of 40.
    EXPECT_EQ(fit->heightForWidth(300), 40);
    EXPECT_EQ(fit->heightForWidth(120), 60);

    fit->setGeometry(0, 0, 500, 20);
    EXPECT_EQ(fit->current(), wide);
    EXPECT_TRUE(wide->isVisible());
    EXPECT_FALSE(middle->isVisible());
    EXPECT_FALSE(narrow->isVisible());
    EXPECT_EQ(wide->geometry(), fit->rect());

    // The keyboard moves with the arrangement.
    QApplication::setActiveWindow(&window);
    // A field reports focus only in an active window, hence the activation before this.
    wide->findChild<QLineEdit *>()->setFocus();
    fit->setGeometry(0, 0, 300, 40);
    EXPECT_EQ(fit->current(), middle);
    EXPECT_FALSE(wide->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), middle->findChild<QLineEdit *>());

    // A first arrangement that grows past the width gives way at once.
    fit->setGeometry(0, 0, 500, 20);
    ASSERT_EQ(fit->current(), wide);
    wide->findChild<QLineEdit *>()->setMinimumWidth(600);
    // The new minimum of 600 is announced by a posted LayoutRequest. Sending just that event type
    // lets the widget choose again without a resize: 600 no longer fits in 500, but 250 does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(fit->current(), middle);
    EXPECT_EQ(fit->heightForWidth(500), 40);
}

} // namespace
