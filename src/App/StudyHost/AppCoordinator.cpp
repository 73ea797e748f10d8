#include "StudyHost/AppCoordinator.h"

#include <QDateTime>

namespace studyhost {

std::string AppCoordinator::dayKey(const QDateTime &date) {
    // ISO dates use ASCII digits whatever the locale.
    return date.toLocalTime().date().toString(Qt::ISODate).toStdString();
}

} // namespace studyhost
