// Where Google's authorization code is exchanged for an identity token. Both values are
// settings of the application, so that a test or a deployment points the exchange elsewhere.
#pragma once

#include <QSettings>
#include <QString>
#include <QUrl>

#include <optional>

namespace hqxauthkit {

struct GoogleTokenEndpoint {
    static inline const QString urlKey = QStringLiteral("googleTokenURL");
    static inline const QString clientSecretKey = QStringLiteral("googleClientSecret");
    static inline const QString defaultURL = QStringLiteral("https://oauth2.googleapis.com/token");

    QUrl url{defaultURL};
    // The desktop client's secret, sent after "client_id" when set. Never logged.
    std::optional<QString> clientSecret;

    // "googleTokenURL" when it is a valid http(s) address, else the default; "googleClientSecret"
    // when it is a non-empty text.
    static GoogleTokenEndpoint fromSettings(const QSettings &settings);
};

} // namespace hqxauthkit
