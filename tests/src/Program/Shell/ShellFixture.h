// A coordinator in a temporary folder (its session kept in a secret store in memory), a theme
// engine of its own and the shell's context over them, as the program makes them.
#pragma once

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Platform/SecretStore.h"
#include "Program/Shell/ShellContext.h"

namespace shelltest {

struct ShellFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::MemorySecretStore secrets; // the desktop's Secret Service, in memory
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<hqxthemekit::ThemeEngine> theme;
    std::shared_ptr<app::AppCoordinator> app;
    shell::ShellContext context;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        theme = std::make_unique<hqxthemekit::ThemeEngine>(
            std::nullopt,
            hqxthemekit::ThemeEngineConfig{
                QStringLiteral("Quenwick"), QStringLiteral("quenwick"), {}},
            defaults.get(), dir.filePath("theme"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        o.tokens.emplace(&secrets, QStringLiteral("shell.session"));
        app = app::AppCoordinator::create(o);
        context.app = app;
        context.theme = theme.get();
        context.defaults = defaults.get();
    }
};

} // namespace shelltest
