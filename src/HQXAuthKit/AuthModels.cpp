/*
 * Tells passkey-only accounts from others by the domain of their e-mail, and withholds that
 * synthetic address from display.
 */
#include "HQXAuthKit/AuthModels.h"

#include "HQXAuthKit/AuthServiceConstants.h"

namespace hqxauthkit {

bool HQXAuthUser::isAnonymousPasskey() const {
    return email.endsWith(QLatin1Char('@') + kPasskeyPlaceholderDomain, Qt::CaseSensitive);
}

std::optional<QString> HQXAuthUser::displayEmail() const {
    if (isAnonymousPasskey())
        return std::nullopt;
    return email;
}

} // namespace hqxauthkit
