#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Window capture needs a GUI application; the device id and the settings go to a temporary home,
// never the user's.
int main(int argc, char **argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuenwickTests"));
    QApplication::setApplicationName(QStringLiteral("HQXFeedbackKitTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
