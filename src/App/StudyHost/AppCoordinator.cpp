/*
 * Derives a local calendar day key and an item's mastery stage from saved data.
 */
#include "StudyHost/AppCoordinator.h"

#include <QDateTime>

namespace studyhost {

// The day is the learner's local one: 23:30 UTC counts as the next day at UTC+7.
std::string AppCoordinator::dayKey(const QDateTime &date) {
    // ISO dates use ASCII digits whatever the locale.
    return date.toLocalTime().date().toString(Qt::ISODate).toStdString();
}

masteryv2::MasteryStage masteryStageIn(const apptypes::SaveData &save, const std::string &itemRef) {
    const auto stat = save.progress.memory.find(itemRef);
    const auto manual = save.manualMastery.find(itemRef);
    // Either record may be absent: null stands for no statistics, nullopt for no manual setting.
    return masteryv2::MasteryStage::from(
        stat == save.progress.memory.end() ? nullptr : &stat->second,
        manual == save.manualMastery.end() ? std::nullopt
                                           : std::optional<long long>(manual->second));
}

} // namespace studyhost
