#include "App/AppServices/SavedState.h"

#include <QDateTime>

namespace appservices {

std::string dayKey(const QDateTime &date) {
    // ISO dates use ASCII digits whatever the locale.
    return date.toLocalTime().date().toString(Qt::ISODate).toStdString();
}

} // namespace appservices
