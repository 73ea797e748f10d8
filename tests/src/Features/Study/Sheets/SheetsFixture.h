// The lesson sheets over a real coordinator in a temporary data folder, with the sample content,
// under a theme context of their own.
#pragma once

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeContext.h"

namespace sheetstest {

inline void ensureApp() {
    if (!qApp) {
        static int argc = 1;
        static char name[] = "sheets-test";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

struct SheetsFixture : ::testing::Test {
    static constexpr double kNow = 1'700'000'000'000.0;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<QWidget> root;
    hqxthemekit::ThemeContext *context = nullptr;

    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        o.clock = [] { return kNow; };
        app = app::AppCoordinator::create(o);
        root = std::make_unique<QWidget>();
        context = new hqxthemekit::ThemeContext(root.get());
        context->attach(root.get());
        root->resize(1200, 800);
    }

    void TearDown() override {
        root.reset();
        app.reset();
    }

    // The first unit of the sample vocabulary and its item references.
    std::string vocabUnit() const { return *app->sampleUnitID(apptypes::Skill::vocab); }

    // Makes `count` items of the unit known to the learner and due before now.
    void makeDue(const std::vector<std::string> &refs, size_t count) {
        app->update([&](apptypes::SaveData &s) {
            double at = kNow - 1000;
            for (size_t i = 0; i < count && i < refs.size(); ++i) {
                auto &stat = s.progress.memory[refs[i]];
                stat.n = 1;
                stat.m = 1;
                stat.nextAt = at -= 1000;
            }
        });
    }
};

} // namespace sheetstest
