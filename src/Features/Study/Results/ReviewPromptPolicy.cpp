/*
 * Decides whether a finished round earns a rating prompt and, in the same call, records that it
 * did. Both marks are read from the caller's settings first, then tested together with the round's
 * figures. They are written only when every condition holds, so a refused call leaves the settings
 * as they were.
 */
#include "Features/Study/Results/ReviewPromptPolicy.h"

#include <QSettings>
#include <QVariant>

#include <optional>

namespace studyresults {

namespace {

constexpr double kMinDaysBetween = 90.0;

std::optional<QDateTime> lastAt(const QSettings &defaults) {
    const QVariant v = defaults.value(QString::fromLatin1(ReviewPromptPolicy::kLastAtKey));
    // The stored type itself must be a date: a text that QVariant could convert to one counts as
    // absent.
    if (v.typeId() != QMetaType::QDateTime || !v.toDateTime().isValid())
        return std::nullopt;
    return v.toDateTime();
}

std::optional<QString> lastVersion(const QSettings &defaults) {
    const QVariant v = defaults.value(QString::fromLatin1(ReviewPromptPolicy::kLastVersionKey));
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

} // namespace

QString ReviewPromptPolicy::programVersion() {
    return QStringLiteral(QW_VERSION);
}

bool ReviewPromptPolicy::evaluateAndMarkIfEligible(int streak, int completedAttempts,
                                                   int lastAccuracy, bool lastDone,
                                                   QSettings &defaults,
                                                   const QString &currentVersion,
                                                   const QDateTime &now) {
    if (qEnvironmentVariableIsSet("XCTestConfigurationFilePath"))
        return false;
    const std::optional<QDateTime> at = lastAt(defaults);
    const std::optional<QString> version = lastVersion(defaults);
    // The gap is in fractional days, so 89.5 days still blocks and exactly 90 passes. A last date
    // later than `now` gives a negative gap, which blocks as well.
    const bool eligible = lastDone && streak >= 3 && completedAttempts >= 3 && lastAccuracy >= 75 &&
                          (!version || *version != currentVersion) &&
                          (!at || double(at->msecsTo(now)) / 1000.0 / 86400.0 >= kMinDaysBetween);
    if (!eligible)
        return false;
    defaults.setValue(QString::fromLatin1(kLastAtKey), now);
    defaults.setValue(QString::fromLatin1(kLastVersionKey), currentVersion);
    return true;
}

} // namespace studyresults
