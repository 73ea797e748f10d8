/*
 * Decides what the sign-in pages accept and show, through functions that keep no state between
 * calls. Text is measured in grapheme clusters rather than UTF-16 units, so a letter built from
 * several code points counts once. The page tables switch on the step, and their wording is looked
 * up through AuthLocalization.
 */
#include "HQXAuthKit/AuthSheetRules.h"

#include "HQXAuthKit/AuthLocalization.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace hqxauthkit::AuthSheetRules {

namespace {

// The Vietnamese wording is itself the lookup key, so rewording a string at a call also changes
// the key.
QString tr(std::string_view key) {
    return AuthLocalization::text(key);
}

} // namespace

int graphemeCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Past the last boundary the finder returns -1, which ends the loop; empty text therefore
    // counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool looksLikeEmail(const QString &text) {
    const QString t = text.trimmed();
    return t.contains(u'@') && t.contains(u'.') && graphemeCount(t) >= 5;
}

QString normalizedEmail(const QString &text) {
    return text.trimmed().toLower();
}

QString filterCode(const QString &text) {
    QString kept;
    int count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Skipped clusters use up no place: "12-34 5678" gives "123456", and the loop stops after the
    // sixth kept one.
    for (qsizetype end = finder.toNextBoundary(); end > 0 && count < kCodeLength;
         start = end, end = finder.toNextBoundary()) {
        const QString cluster = text.mid(start, end - start);
        const char32_t first = cluster.toUcs4().value(0);
        // The numeric type reaches beyond ASCII 0-9, and such characters are kept as typed, not
        // converted.
        if (u_getIntPropertyValue(UChar32(first), UCHAR_NUMERIC_TYPE) == U_NT_NONE)
            continue;
        kept += cluster;
        ++count;
    }
    return kept;
}

// Repeated use always ends at the methods page: resetPassword, forgotPassword, passwordSignIn,
// methods.
std::optional<StepKind> backTarget(StepKind step) {
    switch (step) {
    case StepKind::emailEntry:
    case StepKind::passwordSignIn:
        return StepKind::methods;
    case StepKind::emailCode:
        return StepKind::emailEntry;
    case StepKind::passwordRegister:
    case StepKind::forgotPassword:
        return StepKind::passwordSignIn;
    case StepKind::resetPassword:
        return StepKind::forgotPassword;
    case StepKind::methods:
    case StepKind::passkeySavePrompt:
        return std::nullopt;
    }
    return std::nullopt;
}

QString title(StepKind step, bool linking) {
    switch (step) {
    case StepKind::methods:
        return linking ? tr("Liên kết tài khoản") : tr("Đăng nhập hoặc tạo tài khoản");
    case StepKind::emailEntry:
        return tr("Tiếp tục với Email");
    case StepKind::emailCode:
        return tr("Nhập mã xác thực");
    case StepKind::passwordSignIn:
        return tr("Đăng nhập bằng mật khẩu");
    case StepKind::passwordRegister:
        return tr("Tạo tài khoản bằng Email");
    case StepKind::forgotPassword:
        return tr("Khôi phục mật khẩu");
    case StepKind::resetPassword:
        return tr("Đặt mật khẩu mới");
    case StepKind::passkeySavePrompt:
        return tr("Lưu Passkey cho lần sau?");
    }
    return {};
}

std::optional<QString> subtitle(StepKind step, const QString &email,
                                const HQXAuthConfiguration *configuration) {
    switch (step) {
    case StepKind::methods:
        if (!configuration)
            return std::nullopt;
        return configuration->localizedBenefitSummary();
    case StepKind::emailCode:
        // Calls the localizer directly because `tr` takes no arguments for the %@ place.
        return AuthLocalization::text("Mã 6 số đã gửi tới %@.", {email.toStdString()});
    case StepKind::passkeySavePrompt:
        return tr("Lần sau mở app chỉ cần 1 chạm Face ID / Touch ID.");
    default:
        return std::nullopt;
    }
}

bool resendWaiting(std::optional<double> sentAtMs, double nowMs) {
    // Both times must come from the same clock. Sent at 1000, it still waits at 60999 and no
    // longer at 61000; without a send there is no wait.
    return sentAtMs && nowMs - *sentAtMs < kResendWaitMs;
}

} // namespace hqxauthkit::AuthSheetRules
