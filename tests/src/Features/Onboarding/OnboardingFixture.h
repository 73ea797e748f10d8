#pragma once
// A real coordinator in a temporary data folder, with the user defaults beside it, a fixed wall
// clock and manual timers, for the onboarding screens.

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "support/ManualTimers.h"

namespace onboardingtest {

struct OnboardingFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    testsupport::ManualTimers timers;
    double wallMs = 1'700'000'000'000.0;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        open();
    }

    QString dataDir() const { return dir.filePath("data"); }
    void open() {
        QDir().mkpath(dataDir());
        app::AppCoordinator::Options o;
        o.dir = dataDir();
        o.defaults = defaults.get();
        o.clock = [this] { return wallMs; };
        app = app::AppCoordinator::create(o);
    }
};

} // namespace onboardingtest
