/*
 * Checks what a report says about the device and the application. The device id is made on first
 * use and kept in the application's settings under a key that ends in the app id, so later calls
 * find it there. Collecting combines the caller's context and version with what the system
 * reports, using fixed fallbacks for what is missing. The model name is tested through temporary
 * files passed by path, so the result does not depend on the machine.
 */
#include "HQXFeedbackKit/FeedbackDiagnosticsCollector.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;
namespace collector = hqxfeedbackkit::FeedbackDiagnosticsCollector;

TEST(FeedbackDiagnostics, DeviceIdIsStablePerApplication) {
    // Lower-case hex in groups of 8-4-4-4-12 without the braces that QUuid's default text form
    // adds.
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    const QString first = collector::stableDeviceID("device.test.a");
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(collector::stableDeviceID("device.test.a"), first);
    EXPECT_EQ(QSettings().value("hqx.feedback.device_id.device.test.a").toString(), first);
    const QString other = collector::stableDeviceID("device.test.b");
    EXPECT_NE(other, first);

    // A stored empty text counts as no id: a new one must be made and saved, or reports would
    // carry an empty id from then on.
    QSettings().setValue("hqx.feedback.device_id.device.test.c", QString());
    const QString replaced = collector::stableDeviceID("device.test.c");
    EXPECT_TRUE(form.match(replaced).hasMatch());
    EXPECT_EQ(QSettings().value("hqx.feedback.device_id.device.test.c").toString(), replaced);
}

TEST(FeedbackDiagnostics, CollectFillsEveryField) {
    const FeedbackAppContext context{"typing", {{"theme", "dark"}}};
    // Empty app info brings in the fallbacks, version 0.0.0 and build 1.
    const FeedbackDiagnostics bare = collector::collect("app", context, {});
    EXPECT_EQ(bare.appId, "app");
    EXPECT_EQ(bare.appVersion, "0.0.0");
    EXPECT_EQ(bare.buildNumber, "1");
    EXPECT_EQ(bare.platform, "linux");
    EXPECT_EQ(bare.osVersion, QSysInfo::productType() + " " + QSysInfo::productVersion());
    // The model differs between machines, so the expected value comes from the same lookup, with
    // "PC" where it finds nothing.
    EXPECT_EQ(bare.deviceModel, collector::hardwareModel().value_or("PC"));
    EXPECT_EQ(bare.locale, QLocale::system().name());
    EXPECT_EQ(bare.screen, "typing");
    EXPECT_EQ(bare.extra, context.metadata);

    const FeedbackDiagnostics given =
        collector::collect("app", FeedbackAppContext{}, FeedbackAppInfo{"2.0.1", "311"});
    EXPECT_EQ(given.appVersion, "2.0.1");
    EXPECT_EQ(given.buildNumber, "311");
    EXPECT_FALSE(given.screen);
    EXPECT_TRUE(given.extra.empty());
}

TEST(FeedbackDiagnostics, HardwareModelFromTheProductName) {
    QTemporaryDir tmp;
    // The file object closes as the lambda returns, so the bytes are on disk before the returned
    // path is read.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The line break is trimmed from the name. A file of white space gives no model, not an empty
    // one, so the fallback can apply.
    EXPECT_EQ(collector::hardwareModel(write("named", "ThinkPad X1 Carbon\n")),
              "ThinkPad X1 Carbon");
    EXPECT_FALSE(collector::hardwareModel(write("blank", " \n")));
    EXPECT_FALSE(collector::hardwareModel(tmp.filePath("missing")));
}
