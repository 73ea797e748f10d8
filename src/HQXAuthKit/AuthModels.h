// The kit's value records: the signed-in user and session, the account's sign-in methods with
// its passkeys, and a passkey challenge. Plain values, safe to hand between threads.
//
// Their JSON form, offered to hosts, is read and written through Foundation's strict reader and
// writer (foundation::json::decodeText<HQXAuthUser>(text), foundation::json::write(user)) from the
// `jsonFields` lists below. Unknown members are ignored; an optional member that is null reads
// as absent; a missing required member or a wrong type fails the whole record.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace hqxauthkit {

struct HQXAuthUser {
    QString id;
    QString email;

    // The e-mail ends with "@" and the placeholder domain of passkey-only accounts (a
    // case-sensitive suffix test).
    bool isAnonymousPasskey() const;
    // Absent for a passkey-only account.
    std::optional<QString> displayEmail() const;

    bool operator==(const HQXAuthUser &) const = default;
};

template <class Io> void jsonFields(Io &io, HQXAuthUser &r) {
    io.required("id", r.id);
    io.required("email", r.email);
}

struct HQXAuthSession {
    QString token; // bearer token of the sign-in service: never logged
    HQXAuthUser user;

    bool operator==(const HQXAuthSession &) const = default;
};

template <class Io> void jsonFields(Io &io, HQXAuthSession &r) {
    io.required("token", r.token);
    io.required("user", r.user);
}

struct HQXPasskeyRecord {
    QString credentialId;
    std::optional<QString> label;
    std::int64_t createdAt = 0; // whole seconds since 1970-01-01 UTC; 0 when unknown
    std::optional<std::int64_t> lastUsedAt;

    const QString &id() const { return credentialId; }
    bool operator==(const HQXPasskeyRecord &) const = default;
};

template <class Io> void jsonFields(Io &io, HQXPasskeyRecord &r) {
    io.required("credential_id", r.credentialId);
    io.optional("label", r.label);
    io.required("created_at", r.createdAt);
    io.optional("last_used_at", r.lastUsedAt);
}

struct HQXAuthMethodsSummary {
    QString email;
    bool isAnonymous = false;
    bool hasPassword = false;
    std::vector<QString> providers; // linked providers as the service names them
    std::vector<HQXPasskeyRecord> passkeys;

    bool operator==(const HQXAuthMethodsSummary &) const = default;
};

template <class Io> void jsonFields(Io &io, HQXAuthMethodsSummary &r) {
    io.required("email", r.email);
    io.required("is_anonymous", r.isAnonymous);
    io.required("has_password", r.hasPassword);
    io.required("providers", r.providers);
    io.required("passkeys", r.passkeys);
}

struct HQXPasskeyChallenge {
    QString challengeId; // the challenge reply's cookies, as a "cookie" header value
    QString challenge;   // base64url
    QString rpId;
    std::optional<QString> userHandle; // never in the JSON form

    bool operator==(const HQXPasskeyChallenge &) const = default;
};

template <class Io> void jsonFields(Io &io, HQXPasskeyChallenge &r) {
    io.required("challenge_id", r.challengeId);
    io.required("challenge", r.challenge);
    io.required("rp_id", r.rpId);
}

} // namespace hqxauthkit
