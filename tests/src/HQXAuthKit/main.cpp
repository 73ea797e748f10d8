#include <QGuiApplication>

#include <gtest/gtest.h>

// The appearance reads the platform palette and the transport needs an event loop.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
