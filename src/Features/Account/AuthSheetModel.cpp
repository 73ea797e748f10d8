/*
 * Maps an account page to its texts, links and visible fields, and turns bad input or a failed
 * call into one sentence to show. Nothing is stored between calls: the arguments select the
 * result. inputError() builds on normalizedEmail() and hasCode(), so the pages that ask for a code
 * are also the ones whose code is checked. The switches name their pages without a default, and
 * the empty value after them covers a page that matches no case.
 */
#include "Features/Account/AuthSheetModel.h"

#include "HQXAuthKit/AuthSheetRules.h"
#include "HQXAuthKit/HQXAuthError.h"
#include "KQProgress/APIError.h"
#include "Learner/AppTypes/AccountMessage.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace features::account::AuthSheetModel {

namespace {

// QChar::isSpace() also accepts line breaks, so they are excluded one by one. Trimming therefore
// stops at a line break: a space after a final newline is removed, the newline itself stays.
bool isBlank(QChar c) {
    return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) &&
           c != QChar(0x0B) && c != QChar(0x0C) && c != QChar(0x85);
}

} // namespace

QString title(AuthPage page) {
    switch (page) {
    case AuthPage::signIn:
        return l10n::qtr("Đăng nhập");
    case AuthPage::register_:
        return l10n::qtr("Đăng ký miễn phí");
    case AuthPage::forgot:
        return l10n::qtr("Quên mật khẩu");
    case AuthPage::code:
        return l10n::qtr("Đặt mật khẩu mới");
    case AuthPage::change:
        return l10n::qtr("Đổi mật khẩu");
    }
    return {};
}

QString subtitle(AuthPage page, const QString &email) {
    switch (page) {
    case AuthPage::signIn:
    case AuthPage::register_:
        return l10n::qtr(
            "Tài khoản miễn phí mở mọi unit, lưu tiến độ lên mây và giữ điểm thi đấu trên "
            "bảng tuần.");
    case AuthPage::forgot:
        return l10n::qtr("Nhập email của tài khoản. App gửi mã 6 số, dùng trong 15 phút.");
    case AuthPage::code:
    case AuthPage::change:
        // The address fills the %@ placeholder as the caller passed it; it is not normalized here.
        return QString::fromStdString(
            l10n::tr("Mã đã gửi tới %@. Không thấy thư thì xem mục Thư rác. Đặt mật khẩu mới sẽ "
                     "đăng xuất các máy khác.",
                     {email.toStdString()}));
    }
    return {};
}

QString action(AuthPage page) {
    switch (page) {
    case AuthPage::signIn:
        return l10n::qtr("Đăng nhập");
    case AuthPage::register_:
        return l10n::qtr("Đăng ký");
    case AuthPage::forgot:
        return l10n::qtr("Gửi mã");
    case AuthPage::code:
    case AuthPage::change:
        return l10n::qtr("Lưu mật khẩu");
    }
    return {};
}

QString passwordLabel(AuthPage page) {
    // Forgot gets the new-password label too, but hasPassword() is false for that page.
    return page == AuthPage::signIn ? l10n::qtr("Mật khẩu") : l10n::qtr("Mật khẩu mới");
}

std::vector<std::pair<QString, AuthPage>> links(AuthPage page) {
    switch (page) {
    case AuthPage::signIn:
        return {{l10n::qtr("Quên mật khẩu?"), AuthPage::forgot},
                {l10n::qtr("Chưa có tài khoản? Đăng ký"), AuthPage::register_}};
    case AuthPage::register_:
        return {{l10n::qtr("Đã có tài khoản? Đăng nhập"), AuthPage::signIn}};
    case AuthPage::forgot:
        return {{l10n::qtr("Quay lại đăng nhập"), AuthPage::signIn}};
    case AuthPage::code:
        // Leads back to the page whose action sends a code, so a mistyped address can be replaced.
        return {{l10n::qtr("Đổi email"), AuthPage::forgot}};
    case AuthPage::change:
        return {};
    }
    return {};
}

bool hasResend(AuthPage page) {
    return page == AuthPage::code || page == AuthPage::change;
}

bool hasCode(AuthPage page) {
    // Resending and code entry belong to the same pages; a page added to hasResend() also gets the
    // code check in inputError().
    return hasResend(page);
}

bool hasPassword(AuthPage page) {
    return page != AuthPage::forgot;
}

QString normalizedEmail(const QString &email) {
    // The two indexes close in from both ends and never cross. Text made only of blanks leaves
    // start equal to end and gives an empty string, which inputError() then rejects.
    qsizetype start = 0;
    qsizetype end = email.size();
    while (start < end && isBlank(email.at(start)))
        ++start;
    while (end > start && isBlank(email.at(end - 1)))
        --end;
    return email.mid(start, end - start).toLower();
}

std::optional<QString> inputError(AuthPage page, const QString &email, const QString &password,
                                  const QString &code, bool consent) {
    const QString normal = normalizedEmail(email);
    if (!normal.contains(u'@') || !normal.contains(u'.'))
        return l10n::qtr("Email chưa đúng dạng.");
    // Sign-in skips the length rule, so an existing password of any length is let through. Lengths
    // 8 and 128 are both accepted, 7 and 129 are not.
    if (page == AuthPage::register_ || hasCode(page)) {
        const int length = hqxauthkit::AuthSheetRules::graphemeCount(password);
        if (length < 8 || length > 128)
            return l10n::qtr("Mật khẩu cần 8 đến 128 ký tự.");
    }
    if (page == AuthPage::register_ && !consent)
        return l10n::qtr("Cần đồng ý để tạo tài khoản.");
    // Checked last, so a short password is reported before an incomplete code.
    if (hasCode(page) && hqxauthkit::AuthSheetRules::graphemeCount(code) != 6)
        return l10n::qtr("Nhập đủ 6 số của mã.");
    return std::nullopt;
}

QString failureText(const foundation::Error &error) {
    // The same failure can arrive as either error type, so both are tested for the code before the
    // general message is used.
    const auto api = kqprogress::APIError::of(error);
    const auto kit = hqxauthkit::HQXAuthError::of(error);
    if ((api && api->code == QLatin1String("invalid_code")) ||
        (kit && kit->code == QLatin1String("invalid_code")))
        return l10n::qtr("Mã không đúng hoặc đã hết hạn.");
    return QString::fromStdString(apptypes::message(error));
}

} // namespace features::account::AuthSheetModel
