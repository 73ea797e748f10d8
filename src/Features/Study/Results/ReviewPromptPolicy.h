#pragma once
// When to ask the desktop for a rating prompt after a finished round: a completed round of at
// least 75 % accuracy, a streak of 3 days and 3 completed rounds, at most once per program version
// and never twice within 90 days. The marks are written before the prompt is asked for, so a
// prompt the desktop declines still counts as asked.

#include <QDateTime>
#include <QString>

class QSettings;

namespace studyresults {

class ReviewPromptPolicy {
public:
    static constexpr const char *kLastAtKey = "qw.reviewPrompt.lastAt";
    static constexpr const char *kLastVersionKey = "qw.reviewPrompt.lastVersion";

    // This program's version, as the build sets it.
    static QString programVersion();

    // True when the prompt is to be asked for now; then `now` and `currentVersion` are stored
    // under the two keys. Under a test host ("XCTestConfigurationFilePath" set) always false.
    // A stored date that is not a date, or a version that is not a text, counts as absent.
    static bool evaluateAndMarkIfEligible(int streak, int completedAttempts, int lastAccuracy,
                                          bool lastDone, QSettings &defaults,
                                          const QString &currentVersion, const QDateTime &now);
    static bool evaluateAndMarkIfEligible(int streak, int completedAttempts, int lastAccuracy,
                                          bool lastDone, QSettings &defaults,
                                          const QDateTime &now) {
        return evaluateAndMarkIfEligible(streak, completedAttempts, lastAccuracy, lastDone,
                                         defaults, programVersion(), now);
    }
};

} // namespace studyresults
