#pragma once
// What the account panel shows, from plain inputs: the account card (signed in or guest), the
// nickname card's hint and the data card. Texts are already localised.

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

#include "App/Coordinator/SyncState.h"

namespace account {

// The sign-in methods of the signed-in account, once loaded.
struct MethodsSummary {
    bool hasPassword = true;
    int passkeys = 0;
};

struct AccountInputs {
    std::optional<QString> email; // the signed-in account's e-mail; none: a guest
    app::SyncState sync;
    std::optional<QDateTime> lastSync;
    std::optional<std::string> note;
    std::optional<MethodsSummary> methods;
    bool passkeysAvailable = false; // the desktop can make platform passkeys
    std::string memoryNotice;       // no Secret Service: the coordinator's notice; empty: none
    std::string guestName;
    bool loaded = true; // the learner's state is in; until then nothing of it is shown
};

struct AccountPanelModel {
    enum class SyncLook { never, last, syncing, failed };
    enum class Middle { none, link, change };

    bool signedIn = false;
    QString accountLine; // the e-mail, or the passkey account's text
    SyncLook syncLook = SyncLook::never;
    QString syncText;
    QString syncIcon;
    bool syncNowEnabled = true;
    Middle middle = Middle::change;
    bool passkeyButton = false;
    QString passkeyTitle;
    QString guestFailure; // a guest's failed synchronisation; empty: none
    QString note;         // the account note; empty: none
    QString memoryNotice; // no Secret Service; empty: none
    QString nickHint;
    bool deleteVisible = false;

    bool operator==(const AccountPanelModel &) const = default;

    static AccountPanelModel of(const AccountInputs &in);
};

// The nickname to store: the text without spaces and tabs at both ends.
std::string trimmedNickname(const QString &text);

} // namespace account
