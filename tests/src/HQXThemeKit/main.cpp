#include <QApplication>

#include <gtest/gtest.h>

// Fonts, palettes and the settings need an application object.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuenwickTests"));
    QApplication::setApplicationName(QStringLiteral("HQXThemeKitTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
