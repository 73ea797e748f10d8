/*
 * Derives the whole account panel state from one set of inputs, without touching widgets or the
 * coordinator. The e-mail decides between the signed-in and the guest branch; fields that the
 * taken branch leaves alone keep their defaults, so a guest gets no delete button and no passkey
 * button. The note and the nickname hint are filled in for both.
 */
#include "Features/Account/AccountPanelModel.h"

#include <QLocale>

#include "HQXAuthKit/AuthModels.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace account {

using Kind = app::SyncState::Kind;

AccountPanelModel AccountPanelModel::of(const AccountInputs &in) {
    AccountPanelModel m;
    m.signedIn = in.email.has_value();
    if (m.signedIn) {
        // Just the e-mail is filled in, because the kit's test for a passkey account is asked
        // about the address alone.
        const bool passkeyAccount = hqxauthkit::HQXAuthUser{{}, *in.email}.isAnonymousPasskey();
        m.accountLine = passkeyAccount ? l10n::qtr("Tài khoản Passkey (ẩn danh)") : *in.email;
        switch (in.sync.kind) {
        case Kind::idle:
        case Kind::ok:
            // The stored date decides here, not the kind: idle with a date still shows the last
            // synchronisation.
            if (in.lastSync) {
                m.syncLook = SyncLook::last;
                m.syncText = l10n::qtr("Lần cuối ") +
                             QLocale().toString(in.lastSync->toLocalTime(), QLocale::ShortFormat);
                m.syncIcon = QStringLiteral("checkmark.icloud");
            } else {
                m.syncLook = SyncLook::never;
                m.syncText = l10n::qtr("Chưa đồng bộ lần nào");
                m.syncIcon = QStringLiteral("icloud");
            }
            break;
        case Kind::syncing:
            m.syncLook = SyncLook::syncing;
            m.syncText = l10n::qtr("Đang đồng bộ…");
            break;
        case Kind::failed:
            m.syncLook = SyncLook::failed;
            m.syncText = QString::fromStdString(in.sync.message);
            m.syncIcon = QStringLiteral("exclamationmark.triangle");
            break;
        }
        m.syncNowEnabled = in.sync.kind != Kind::syncing;
        // Methods that are not loaded yet count as having a password. For example, an ordinary
        // account with no password and 2 passkeys gets no middle button, and its passkey title
        // carries the 2.
        if (passkeyAccount)
            m.middle = Middle::link;
        else if (!in.methods || in.methods->hasPassword)
            m.middle = Middle::change;
        else
            m.middle = Middle::none;
        m.passkeyButton = in.passkeysAvailable;
        m.passkeyTitle = in.methods && in.methods->passkeys > 0
                             ? l10n::qtr("Thêm Passkey (%lld)", {in.methods->passkeys})
                             : l10n::qtr("Bật đăng nhập nhanh bằng Passkey");
        m.deleteVisible = true;
        m.memoryNotice = QString::fromStdString(in.memoryNotice);
    } else if (in.sync.kind == Kind::failed) {
        m.guestFailure = QString::fromStdString(in.sync.message);
    }
    if (in.note && !in.note->empty())
        m.note = QString::fromStdString(*in.note);
    if (in.loaded)
        m.nickHint = l10n::qtr("Tối đa 40 ký tự. Khách có tên ngẫu nhiên: %@.", {in.guestName});
    return m;
}

// Blanks inside the text stay, and other white space such as a line break is not trimmed. Two
// spaces alone move `from` up to `to`, which gives an empty string.
std::string trimmedNickname(const QString &text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from).toStdString();
}

} // namespace account
