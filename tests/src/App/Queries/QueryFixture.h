#pragma once

// Rounds placed at local times of a fixed zone with daylight saving (America/New_York), and the
// process zone set to it for the length of a test.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Learner/AppTypes/SaveData.h"

namespace queries_test {

inline masteryv2::Date localAt(int y, int m, int d, int hh, int mm) {
    const QDateTime t(QDate(y, m, d), QTime(hh, mm), QTimeZone("America/New_York"));
    return masteryv2::Date::fromUnixMs(static_cast<double>(t.toMSecsSinceEpoch()));
}

inline apptypes::Attempt attemptAt(masteryv2::Date at,
                                   apptypes::Skill skill = apptypes::Skill::vocab, int seconds = 60,
                                   bool done = true) {
    apptypes::Attempt a;
    a.unit = "l1-u1";
    a.skill = skill;
    a.seconds = seconds;
    a.at = at;
    a.done = done;
    return a;
}

class NewYorkZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *tz = std::getenv("TZ")) {
            saved_ = tz;
        }
        setenv("TZ", "America/New_York", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

} // namespace queries_test
