/*
 * Normalises the host's values once, in the constructor, and works out the Google callback values
 * from the client identifier on each call. The redirect address is built on the callback scheme,
 * so the two are present or absent together.
 */
#include "HQXAuthKit/HQXAuthConfiguration.h"

#include "HQXAuthKit/AuthServiceConstants.h"

#include <QStringList>

#include <algorithm>

namespace hqxauthkit {

namespace {

// Only an absent identifier falls back to the host; one that is given but empty is kept as it is.
QString relyingParty(const std::optional<QString> &given, const QUrl &baseURL) {
    if (given)
        return *given;
    const QString host = baseURL.host();
    return host.isEmpty() ? kDefaultRelyingPartyHost : host;
}

std::optional<QString> trimmedClientID(const std::optional<QString> &given) {
    if (!given)
        return std::nullopt;
    QString trimmed = given->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// The relying party is derived from the member baseURL_, because the parameter has been moved from
// by then. This depends on baseURL_ being declared before relyingPartyIdentifier_ in the class.
HQXAuthConfiguration::HQXAuthConfiguration(
    QString appName, QUrl baseURL, std::optional<QString> relyingPartyIdentifier,
    std::optional<QString> googleClientID, QString consentVersion, std::optional<QString> platform,
    QString benefitSummaryVi, QString benefitSummaryEn, bool enablePasskeyAutoPrompt,
    bool enableAnonymousPasskey, bool offerPasskeyAfterLogin, std::function<bool()> isEnglish)
    : appName_(std::move(appName)), baseURL_(std::move(baseURL)),
      relyingPartyIdentifier_(relyingParty(relyingPartyIdentifier, baseURL_)),
      googleClientID_(trimmedClientID(googleClientID)), consentVersion_(std::move(consentVersion)),
      platform_(platform.value_or(kDefaultPlatform)),
      benefitSummaryVi_(std::move(benefitSummaryVi)),
      benefitSummaryEn_(std::move(benefitSummaryEn)),
      enablePasskeyAutoPrompt_(enablePasskeyAutoPrompt),
      enableAnonymousPasskey_(enableAnonymousPasskey),
      offerPasskeyAfterLogin_(offerPasskeyAfterLogin), isEnglish_(std::move(isEnglish)) {}

// The first test guards against an empty std::function, whose call would throw; without a provider
// the Vietnamese text is used.
QString HQXAuthConfiguration::localizedBenefitSummary() const {
    return isEnglish_ && isEnglish_() ? benefitSummaryEn_ : benefitSummaryVi_;
}

std::optional<QString> HQXAuthConfiguration::googleCallbackScheme() const {
    if (!googleClientID_)
        return std::nullopt;
    // "12-ab.apps.example.com" has four pieces and gives "com.example.apps.12-ab". "a..b.c" counts
    // as three, since the empty piece is dropped, and gives nothing.
    QStringList pieces = googleClientID_->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 4)
        return std::nullopt;
    std::reverse(pieces.begin(), pieces.end());
    return pieces.join(QLatin1Char('.'));
}

std::optional<QString> HQXAuthConfiguration::googleRedirectURI() const {
    const auto scheme = googleCallbackScheme();
    if (!scheme)
        return std::nullopt;
    return *scheme + QStringLiteral(":/oauth2redirect");
}

} // namespace hqxauthkit
