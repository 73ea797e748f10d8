/*
 * Passes each failure text to what() as UTF-8 and keeps the QString for detail(); PackError
 * composes its text from path and status.
 */
#include "KQContent/ContentError.h"

namespace kqcontent {

ContentError::ContentError(Kind kind, const QString &detail)
    : std::runtime_error(detail.toStdString()), kind_(kind), detail_(detail) {}

PackError::PackError(int status, const QString &path)
    : ContentError(Kind::Http,
                   QStringLiteral("download of %1 failed (status %2)").arg(path).arg(status)),
      status_(status), path_(path) {}

} // namespace kqcontent
