#include <QGuiApplication>

#include <gtest/gtest.h>

// Fonts, palettes and the settings need an application object.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("QuenwickTests"));
    QGuiApplication::setApplicationName(QStringLiteral("HQXThemeKitTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
