// Values the kit shares with the sign-in service. They must match what the service issues.
#pragma once

#include <QString>

namespace hqxauthkit {

// Domain of the synthetic e-mail address the service gives an account made with a passkey alone.
inline const QString kPasskeyPlaceholderDomain = QStringLiteral("passkey.quenwick.invalid");

// Relying party of passkeys when the service root has no host.
inline const QString kDefaultRelyingPartyHost = QStringLiteral("account.quenwick.invalid");

// Platform tag sent with sign-in requests when the host names none.
inline const QString kDefaultPlatform = QStringLiteral("linux");

} // namespace hqxauthkit
