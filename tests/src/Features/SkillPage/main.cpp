#include <QApplication>

#include <gtest/gtest.h>

// The page's widgets need an application object for fonts and widgets.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
