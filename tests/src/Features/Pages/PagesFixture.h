// The home and skill pages over a real coordinator in a temporary data folder, with the sample
// content, under a theme context of their own.
#pragma once

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeContext.h"

namespace pagestest {

// Widgets need a QApplication, and one is made only if the process has none yet. Qt keeps
// referring to argc and argv for as long as the application lives, so they are static; the
// application is never deleted.
inline void ensureApp() {
    if (!qApp) {
        static int argc = 1;
        static char name[] = "pages-test";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

struct PagesFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<QWidget> root;
    // Owned by root, so it must not be deleted separately or used after root is gone.
    hqxthemekit::ThemeContext *context = nullptr;

    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        // A fixed time keeps figures that depend on the date the same in every run.
        o.clock = [] { return 1'700'000'000'000.0; };
        app = app::AppCoordinator::create(o);
        root = std::make_unique<QWidget>();
        context = new hqxthemekit::ThemeContext(root.get());
        context->attach(root.get());
    }

    // The pages are children of root and work over the coordinator, so root goes first.
    void TearDown() override {
        root.reset();
        app.reset();
    }
};

} // namespace pagestest
