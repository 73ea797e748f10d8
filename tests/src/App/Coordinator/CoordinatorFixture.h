// A coordinator in a temporary data folder with its own user defaults, as the composition root
// would make it.
#pragma once

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "Learner/LocalDB/LocalDB.h"
#include "support/EventLoop.h"

namespace coordinatortest {

struct CoordinatorFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    double now = 1'700'000'000'000.0;

    void SetUp() override {
        testsupport::ensureCoreApp();
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dataDir());
    }

    QString dataDir() const { return dir.filePath("data"); }
    QString dataFile(const QString &name) const { return QDir(dataDir()).filePath(name); }
    // The saved state as a fresh store connection reads it.
    static std::optional<apptypes::SaveData> stored(const QString &path) {
        localdb::LocalDB db(path.toStdString());
        return db.load().save;
    }

    app::AppCoordinator::Options options() {
        app::AppCoordinator::Options o;
        o.dir = dataDir();
        o.defaults = defaults.get();
        o.clock = [this] { return now; };
        return o;
    }

    std::shared_ptr<app::AppCoordinator> make() { return app::AppCoordinator::create(options()); }
};

} // namespace coordinatortest
