// The kit's configuration, built once by the host and read by the store and the sheet.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace hqxauthkit {

class HQXAuthConfiguration {
public:
    // Normalises: an absent `relyingPartyIdentifier` becomes the host of `baseURL` (or the
    // built-in host when it has none); `googleClientID` is trimmed and counts as absent when
    // empty; an absent `platform` becomes "linux". Everything else is stored as given.
    // `isEnglish` may be called from any thread.
    HQXAuthConfiguration(QString appName, QUrl baseURL,
                         std::optional<QString> relyingPartyIdentifier,
                         std::optional<QString> googleClientID, QString consentVersion,
                         std::optional<QString> platform, QString benefitSummaryVi,
                         QString benefitSummaryEn, bool enablePasskeyAutoPrompt,
                         bool enableAnonymousPasskey, bool offerPasskeyAfterLogin,
                         std::function<bool()> isEnglish);

    const QString &appName() const { return appName_; }
    const QUrl &baseURL() const { return baseURL_; }
    const QString &relyingPartyIdentifier() const { return relyingPartyIdentifier_; }
    const std::optional<QString> &googleClientID() const { return googleClientID_; }
    const QString &consentVersion() const { return consentVersion_; }
    const QString &platform() const { return platform_; }
    const QString &benefitSummaryVi() const { return benefitSummaryVi_; }
    const QString &benefitSummaryEn() const { return benefitSummaryEn_; }
    bool enablePasskeyAutoPrompt() const { return enablePasskeyAutoPrompt_; }
    bool enableAnonymousPasskey() const { return enableAnonymousPasskey_; }
    bool offerPasskeyAfterLogin() const { return offerPasskeyAfterLogin_; }
    const std::function<bool()> &isEnglish() const { return isEnglish_; }

    // Asks `isEnglish` on every read.
    QString localizedBenefitSummary() const;
    // The client identifier's dot-separated pieces (empty ones dropped) in reverse order, when
    // there are at least four; otherwise absent.
    std::optional<QString> googleCallbackScheme() const;
    // The callback scheme followed by ":/oauth2redirect".
    std::optional<QString> googleRedirectURI() const;

private:
    QString appName_;
    QUrl baseURL_;
    QString relyingPartyIdentifier_;
    std::optional<QString> googleClientID_;
    QString consentVersion_;
    QString platform_;
    QString benefitSummaryVi_;
    QString benefitSummaryEn_;
    bool enablePasskeyAutoPrompt_;
    bool enableAnonymousPasskey_;
    bool offerPasskeyAfterLogin_;
    std::function<bool()> isEnglish_;
};

} // namespace hqxauthkit
