// The statistics pane over a real coordinator in a temporary data folder, with the sample content,
// a fixed clock and the process zone set to one with daylight saving (America/New_York).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeContext.h"

namespace statstest {

// Turns a wall-clock time in New York into Unix milliseconds. The zone is named here, so the
// result does not depend on TZ: 15:00 on a June day is 19:00 UTC.
inline double newYorkMs(int y, int m, int d, int hh, int mm) {
    return double(QDateTime(QDate(y, m, d), QTime(hh, mm), QTimeZone("America/New_York"))
                      .toMSecsSinceEpoch());
}

inline apptypes::Attempt attemptAt(double ms, apptypes::Skill skill, int seconds, int wpm,
                                   int acc) {
    apptypes::Attempt a;
    // The id is the time as text, so two attempts at the same millisecond share an id.
    a.id = std::to_string(ms);
    a.unit = "U03-v-u1";
    a.skill = skill;
    a.seconds = seconds;
    a.wpm = wpm;
    a.acc = acc;
    a.at = masteryv2::Date::fromUnixMs(ms);
    a.done = true;
    return a;
}

// A year of study ending at `endMs`: most days one to three rounds of mixed skills.
inline std::vector<apptypes::Attempt> yearOfHistory(double endMs) {
    std::vector<apptypes::Attempt> history;
    // Days go in oldest first, but the rounds of one day go in latest first, each an hour before
    // the one added ahead of it.
    for (int day = 364; day >= 0; --day) {
        if (day % 7 == 3 || day % 11 == 5)
            continue;
        const int rounds = 1 + day % 3;
        for (int r = 0; r < rounds; ++r) {
            const double at = endMs - day * 86'400'000.0 - r * 3'600'000.0;
            // All values follow from day and r, so each run gives the same history. Day 1, round
            // 1: skill index 2, 210 seconds, 33 WPM, 78 % accuracy.
            const auto skill = apptypes::Skill::allCases[std::size_t((day + r) % 7)];
            history.push_back(attemptAt(at, skill, 120 + (day * 37 + r * 53) % 600,
                                        20 + (day * 13) % 35, 70 + (day * 7 + r) % 30));
        }
    }
    return history;
}

struct StatsFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<QWidget> root;
    hqxthemekit::ThemeContext *context = nullptr;
    double now = newYorkMs(2025, 6, 11, 15, 0); // a Wednesday afternoon

    void SetUp() override {
        // TZ may be unset; savedZone_ then stays empty and TearDown() removes the variable instead
        // of setting it.
        if (const char *tz = std::getenv("TZ"))
            savedZone_ = tz;
        setenv("TZ", "America/New_York", 1);
        // The C library picks up the changed TZ here.
        tzset();
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        // The coordinator gets a bare pointer; the fixture owns the settings and keeps them until
        // after the coordinator is released.
        o.defaults = defaults.get();
        // Reads now at each call, so a test moves time by assigning to it.
        o.clock = [this] { return now; };
        app = app::AppCoordinator::create(o);
        root = std::make_unique<QWidget>();
        context = new hqxthemekit::ThemeContext(root.get());
        context->attach(root.get());
    }

    void TearDown() override {
        // Widgets go before the coordinator they work on.
        root.reset();
        app.reset();
        if (savedZone_)
            setenv("TZ", savedZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> savedZone_;
};

} // namespace statstest
