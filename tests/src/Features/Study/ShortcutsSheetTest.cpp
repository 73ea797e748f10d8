// The shortcuts sheet opens at the interface size of the window below it, within that window:
// its frame stays 760 wide with a padding of 24 as its texts grow, and every row shows its keys
// whole and its action whole or wrapped.
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

#include "Features/Study/ShortcutsSheet.h"
#include "HQXThemeKit/ThemeContext.h"
#include "support/EventLoop.h"

namespace {

TEST(ShortcutsSheet, FollowsTheWindowsInterfaceSizeWithinIt) {
    QWidget window;
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    // The default window, and a short one in which the groups scroll.
    const struct {
        double k;
        QSize window;
    } cases[] = {{1.0, {1200, 760}}, {1.35, {1200, 760}}, {1.5, {1200, 760}}, {1.5, {1200, 560}}};
    for (const auto &[k, size] : cases) {
        SCOPED_TRACE(testing::Message() << k << " in " << size.height());
        window.resize(size);
        context->setUiScale(k);
        auto sheet = std::make_unique<studyscreen::ShortcutsSheet>(&window);
        sheet->show();
        testsupport::settleLayouts();
        EXPECT_EQ(sheet->width(), std::min(760, window.width()));
        EXPECT_LE(sheet->height(), window.height());
        EXPECT_EQ(sheet->layout()->contentsMargins().left(), 24);
        EXPECT_EQ(sheet->layout()->spacing(), qRound(14 * k));
        for (const QLabel *label : sheet->findChildren<QLabel *>()) {
            SCOPED_TRACE(label->text().toStdString());
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            else
                EXPECT_GE(label->width(), label->sizeHint().width());
        }
        EXPECT_TRUE(sheet->rect().contains(QRect(sheet->closeButton()->mapTo(sheet.get(), QPoint()),
                                                 sheet->closeButton()->size())));
    }
}

} // namespace
