// A real coordinator in a temporary data folder, and a second connection to its store that tells
// whether anything was committed since the last look.
#pragma once

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"

namespace settingstest {

struct SettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    sqlite3 *observer = nullptr;
    int seenVersion = 0;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dataDir());
        open();
    }
    void TearDown() override {
        if (observer)
            sqlite3_close(observer);
    }

    QString dataDir() const { return dir.filePath("data"); }
    void open() {
        app::AppCoordinator::Options o;
        o.dir = dataDir();
        o.defaults = defaults.get();
        app = app::AppCoordinator::create(o);
    }

    // True when another connection committed to the store since the last call.
    bool storeChanged() {
        EXPECT_TRUE(app->flush());
        if (!observer) {
            const auto path = QDir(dataDir()).filePath("vocab.sqlite").toStdString();
            EXPECT_EQ(sqlite3_open_v2(path.c_str(), &observer, SQLITE_OPEN_READONLY, nullptr),
                      SQLITE_OK);
        }
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(observer, "PRAGMA data_version", -1, &st, nullptr);
        sqlite3_step(st);
        const int version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        const bool changed = seenVersion != 0 && version != seenVersion;
        seenVersion = version;
        return changed;
    }
};

} // namespace settingstest
