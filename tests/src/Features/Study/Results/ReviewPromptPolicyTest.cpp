// The review prompt policy over a settings file of its own: who is asked, how often, and what is
// written.
#include "Features/Study/Results/ReviewPromptPolicy.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using studyresults::ReviewPromptPolicy;

// Each test runs on a new fixture object, with its own temporary folder and ini file, so no stored
// key passes from one test to the next or into the user's real settings.
struct ReviewPromptPolicyTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    // A fixed UTC instant, so that day arithmetic is exact and meets no change to or from summer
    // time.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

    void SetUp() override {
        // While this variable is set the policy answers no, so one inherited from the shell or
        // test host would break every test that expects a yes.
        qunsetenv("XCTestConfigurationFilePath");
        defaults = std::make_unique<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat);
    }
    // The defaults sit exactly on the thresholds: streak 3, 3 completed and accuracy 75 pass,
    // while 2, 2 and 74 do not. A test can therefore lower one argument and know which condition
    // refused.
    bool ask(const QString &version, const QDateTime &now, int streak = 3, int completed = 3,
             int acc = 75, bool done = true) {
        return ReviewPromptPolicy::evaluateAndMarkIfEligible(streak, completed, acc, done,
                                                             *defaults, version, now);
    }
    bool written() const { return defaults->contains(ReviewPromptPolicy::kLastAtKey); }
};

TEST_F(ReviewPromptPolicyTest, FirstYesWritesBothKeysAndTheSameVersionIsNotAskedAgain) {
    EXPECT_TRUE(ask("1.0", t0));
    EXPECT_EQ(defaults->value(ReviewPromptPolicy::kLastAtKey).toDateTime(), t0);
    EXPECT_EQ(defaults->value(ReviewPromptPolicy::kLastVersionKey).toString(), "1.0");
    // Read back from the file, as the next launch does.
    defaults = std::make_unique<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat);
    EXPECT_FALSE(ask("1.0", t0.addSecs(60)));
    EXPECT_FALSE(ask("1.0", t0.addDays(200))); // same version, however long after
    // A refusal must not move the stored date. If it did, each later check would restart the wait.
    EXPECT_EQ(defaults->value(ReviewPromptPolicy::kLastAtKey).toDateTime(), t0);
}

TEST_F(ReviewPromptPolicyTest, ANewVersionWaitsNinetyDaysSinceTheLastYes) {
    ASSERT_TRUE(ask("1.0", t0));
    EXPECT_FALSE(ask("1.1", t0.addDays(30)));
    // The limit is inclusive: one second short of 90 days is refused and exactly 90 days passes.
    // That yes also proves that the refusal on day 30 left the date alone, since day 90 is only 60
    // days after it.
    EXPECT_FALSE(ask("1.1", t0.addDays(90).addSecs(-1)));
    EXPECT_TRUE(ask("1.1", t0.addDays(90)));
    EXPECT_EQ(defaults->value(ReviewPromptPolicy::kLastVersionKey).toString(), "1.1");
}

TEST_F(ReviewPromptPolicyTest, ALastDateInTheFutureCountsFromThatDate) {
    // The stored version differs from the one asked about, so the date alone decides. Day 99 is 89
    // days after the stored day 10, and day 100 completes the 90.
    defaults->setValue(ReviewPromptPolicy::kLastAtKey, t0.addDays(10));
    defaults->setValue(ReviewPromptPolicy::kLastVersionKey, QStringLiteral("0.9"));
    EXPECT_FALSE(ask("1.0", t0));
    EXPECT_FALSE(ask("1.0", t0.addDays(99)));
    EXPECT_TRUE(ask("1.0", t0.addDays(100)));
}

TEST_F(ReviewPromptPolicyTest, EachConditionJustBelowItsThresholdSaysNoAndWritesNothing) {
    struct Case {
        const char *name;
        int streak, completed, acc;
        bool done;
    };
    for (const Case &c :
         {Case{"streak 2", 2, 3, 75, true}, Case{"2 completed", 3, 2, 75, true},
          Case{"accuracy 74", 3, 3, 74, true}, Case{"round not completed", 3, 3, 100, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ask("1.0", t0, c.streak, c.completed, c.acc, c.done));
        EXPECT_FALSE(written());
    }
}

TEST_F(ReviewPromptPolicyTest, StoredValuesOfTheWrongKindCountAsAbsent) {
    defaults->setValue(ReviewPromptPolicy::kLastAtKey, QStringLiteral("yesterday"));
    // The list contains the very version asked about, yet it does not count as already asked.
    defaults->setValue(ReviewPromptPolicy::kLastVersionKey, QStringList{"1.0", "1.1"});
    EXPECT_TRUE(ask("1.0", t0));
    EXPECT_EQ(defaults->value(ReviewPromptPolicy::kLastAtKey).toDateTime(), t0);
}

TEST_F(ReviewPromptPolicyTest, UnderATestHostItNeverAsksNorWrites) {
    qputenv("XCTestConfigurationFilePath", "/tmp/x.xctestconfiguration");
    EXPECT_FALSE(ask("1.0", t0));
    // Removed before the last check so that it cannot leak into later tests of the same process.
    // EXPECT does not return on failure, so this line is reached either way.
    qunsetenv("XCTestConfigurationFilePath");
    EXPECT_FALSE(written());
}

TEST_F(ReviewPromptPolicyTest, TheDefaultVersionIsTheProgramsOwn) {
    // A missing key also reads as an empty string, so without this check the comparison below
    // could pass with nothing stored.
    EXPECT_FALSE(ReviewPromptPolicy::programVersion().isEmpty());
    EXPECT_TRUE(ReviewPromptPolicy::evaluateAndMarkIfEligible(3, 3, 80, true, *defaults, t0));
    EXPECT_EQ(defaults->value(ReviewPromptPolicy::kLastVersionKey).toString(),
              ReviewPromptPolicy::programVersion());
}

} // namespace
