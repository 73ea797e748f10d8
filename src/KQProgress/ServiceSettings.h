// Where the account and telemetry services live: settings of the application ("accountServiceURL",
// "telemetryURL"), so that a deployment, or a test, names its own servers. Until they are set,
// nothing reaches a server: the account client's default address never resolves and telemetry
// records stay queued.
#pragma once

#include <QSettings>
#include <QString>
#include <QUrl>

#include <optional>

namespace kqprogress {

struct ServiceSettings {
    static inline const QString accountKey = QStringLiteral("accountServiceURL");
    static inline const QString telemetryKey = QStringLiteral("telemetryURL");
    static inline const QString defaultAccountBase =
        QStringLiteral("https://account.quenwick.invalid/");

    // The "accountServiceURL" value when it is a valid http(s) address, else the default.
    static QUrl accountBase(const QSettings &settings);
    // Where telemetry is posted: "v1/telemetry" under the "telemetryURL" value when that is a
    // valid http(s) address, else none.
    static std::optional<QUrl> telemetryEndpoint(const QSettings &settings);
};

} // namespace kqprogress
