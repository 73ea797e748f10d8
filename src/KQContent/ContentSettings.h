// Where the content server lives. The base address is a setting ("contentURL" in the
// application's settings) so a deployment, or a test, points the client at its own server.
#pragma once

#include <QSettings>
#include <QString>
#include <QUrl>

namespace kqcontent {

struct ContentSettings {
    static inline const QString baseKey = QStringLiteral("contentURL");
    // No content server is deployed yet: the default never resolves, so nothing is sent
    // anywhere until the setting names a real server.
    static inline const QString defaultBase =
        QStringLiteral("https://content.quenwick.invalid/api/app");

    // The "contentURL" value when it is a valid http(s) address, else the default.
    static QUrl base(const QSettings &settings);
};

} // namespace kqcontent
