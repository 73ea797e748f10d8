#pragma once
// Desktop services the program can do without (the desktop portal, the sound server): a desktop
// that lacks one is in a normal state, so its absence is logged once per service and run, at
// debug level, in the category "quenwick.desktop" (QT_LOGGING_RULES="quenwick.desktop.debug=true"
// shows it). What the learner loses is said on the screen, not on stderr.

#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace platform {

Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

// Logs `detail` about `service` the first time that service is reported missing in this run;
// later reports are dropped. Thread-safe.
void serviceMissing(const QString &service, const QString &detail);

// The service a warning of Qt's own modules says is missing, when it is one of those.
std::optional<QString> missingServiceOf(const QString &qtWarning);

// From now on, Qt's warnings about a missing desktop service go to serviceMissing(); every other
// message goes on to the handler that was in place. Once per run; later calls do nothing.
void quietMissingServiceWarnings();

} // namespace platform
