// The standard controls' size follows the UI scale of their window.
#include "DesignSystem/ControlSize.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "HQXThemeKit/ThemeContext.h"

using designsystem::ControlSize;

TEST(ControlSize, LargeFrom115ExtraLargeFrom135) {
    const struct {
        double scale;
        ControlSize size;
    } cases[] = {{0.85, ControlSize::regular},  {1.0, ControlSize::regular},
                 {1.149, ControlSize::regular}, {1.15, ControlSize::large},
                 {1.3499, ControlSize::large},  {1.35, ControlSize::extraLarge},
                 {2.0, ControlSize::extraLarge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(designsystem::controlSizeFor(c.scale), c.size);
    }
}

TEST(ControlSize, ControlsUnderAWindowTakeTheHeightOfItsScale) {
    int argc = 0;
    QApplication app(argc, nullptr);
    QStyle *before = QApplication::style();
    designsystem::ControlSizeStyle::install();
    designsystem::ControlSizeStyle::install(); // once is enough
    auto *style = dynamic_cast<designsystem::ControlSizeStyle *>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle(), before); // the style in force stays underneath
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Cập nhật ngay"));
    auto *combo = new QComboBox;
    combo->addItem(QStringLiteral("Tiếng Việt"));
    layout->addWidget(button);
    layout->addWidget(combo);
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    const int buttonBase = button->sizeHint().height();
    const int comboBase = combo->sizeHint().height();
    for (const double k : {1.0, 1.2, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        context->setUiScale(k);
        designsystem::ControlSizeStyle::refresh(&window);
        const int least = designsystem::minimumControlHeight(designsystem::controlSizeFor(k), k);
        EXPECT_EQ(button->sizeHint().height(), std::max(buttonBase, least));
        EXPECT_EQ(combo->sizeHint().height(), std::max(comboBase, least));
        if (k >= 1.35) {
            EXPECT_GT(button->sizeHint().height(), buttonBase); // visibly larger
        }
    }
}
