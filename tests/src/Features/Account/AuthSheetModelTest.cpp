/*
 * Checks the functions behind the account sheet: the first input error a page reports, the text a
 * failed request turns into, and the titles, labels and links of the pages. They work on plain
 * values, so no widget, server or coordinator is needed. The texts depend on the language set
 * through l10n, so each test sets Vietnamese before it compares, and the last one returns to it
 * after a check in English.
 */
#include "Features/Account/AuthSheetModel.h"

#include "HQXAuthKit/HQXAuthError.h"
#include "KQProgress/APIError.h"
#include "Localization/Localization.h"

#include <gtest/gtest.h>

namespace features::account {
namespace {

namespace M = AuthSheetModel;

// An empty error means the input may be sent. The row "password before consent" breaks two rules
// at once to fix their order: the password message wins.
TEST(AuthSheetModel, SubmissionChecksInOrder) {
    l10n::setLanguage("vi");
    const QString ok8 = "12345678";
    struct Case {
        const char *name;
        AuthPage page;
        QString email, password, code;
        bool consent;
        std::optional<QString> error;
    };
    // Sign-in checks the email alone, so an empty or short password still goes to the service.
    // Pages that set a password require 8 to 128 characters, tested on both sides of each limit,
    // and only registration asks for consent: the 6-digit row passes without it.
    const Case cases[] = {
        {"capitals and blanks pass", AuthPage::signIn, "  An@Vi.Du ", "", "", false, {}},
        {"'@' without '.'", AuthPage::signIn, "an@vidu", ok8, "", false,
         QString("Email chưa đúng dạng.")},
        {"'.' without '@'", AuthPage::forgot, "an.vi.du", "", "", false,
         QString("Email chưa đúng dạng.")},
        {"'.' before '@' passes", AuthPage::forgot, "an.le@vidu", "", "", false, {}},
        {"sign-in sends a short password", AuthPage::signIn, "a@b.co", "abc", "", false, {}},
        {"7 characters", AuthPage::register_, "a@b.co", "1234567", "", true,
         QString("Mật khẩu cần 8 đến 128 ký tự.")},
        {"8 characters", AuthPage::register_, "a@b.co", ok8, "", true, {}},
        {"128 characters", AuthPage::register_, "a@b.co", QString(128, 'x'), "", true, {}},
        {"129 characters", AuthPage::register_, "a@b.co", QString(129, 'x'), "", true,
         QString("Mật khẩu cần 8 đến 128 ký tự.")},
        {"password before consent", AuthPage::register_, "a@b.co", "short", "", false,
         QString("Mật khẩu cần 8 đến 128 ký tự.")},
        {"consent", AuthPage::register_, "a@b.co", ok8, "", false,
         QString("Cần đồng ý để tạo tài khoản.")},
        {"5 digits", AuthPage::code, "a@b.co", ok8, "12345", false,
         QString("Nhập đủ 6 số của mã.")},
        {"6 digits", AuthPage::change, "a@b.co", ok8, "123456", false, {}},
        {"change checks the password", AuthPage::change, "a@b.co", "short", "123456", false,
         QString("Mật khẩu cần 8 đến 128 ký tự.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(M::inputError(c.page, c.email, c.password, c.code, c.consent), c.error);
    }
    // The whole address is lowercased, and spaces and tabs at its ends are dropped.
    EXPECT_EQ(M::normalizedEmail("  An@Vi.Du\t"), "an@vi.du");
    EXPECT_EQ(M::normalizedEmail(" an@vi.du\n"), "an@vi.du\n"); // new lines are not blanks
}

TEST(AuthSheetModel, FailureTexts) {
    l10n::setLanguage("vi");
    using hqxauthkit::HQXAuthError;
    using kqprogress::APIError;
    EXPECT_EQ(M::failureText(APIError{400, "invalid_code"}), "Mã không đúng hoặc đã hết hạn.");
    // Both error types lead to the same text for the same code, whichever service answered.
    EXPECT_EQ(M::failureText(HQXAuthError{400, "invalid_code"}), "Mã không đúng hoặc đã hết hạn.");
    // A network failure gets the general text without its code, while an unknown code such as
    // http_503 is shown in brackets.
    EXPECT_EQ(M::failureText(HQXAuthError{0, "network"}), "Có lỗi. Thử lại sau.");
    EXPECT_EQ(M::failureText(APIError{503, "http_503"}), "Có lỗi (http_503).");
    EXPECT_EQ(M::failureText(APIError{409, "email_taken"}),
              "Email này đã có tài khoản. Hãy đăng nhập.");
}

TEST(AuthSheetModel, PagesTextsAndLinks) {
    l10n::setLanguage("vi");
    // The address appears as it was typed, with its capital, not in normalized form.
    EXPECT_EQ(M::subtitle(AuthPage::code, "An@x.y"),
              "Mã đã gửi tới An@x.y. Không thấy thư thì xem mục Thư rác. Đặt mật khẩu mới sẽ "
              "đăng xuất các máy khác.");
    EXPECT_EQ(M::links(AuthPage::signIn).size(), 2u);
    EXPECT_EQ(M::links(AuthPage::code).front().second, AuthPage::forgot);
    EXPECT_TRUE(M::links(AuthPage::change).empty());
    EXPECT_EQ(M::passwordLabel(AuthPage::signIn), "Mật khẩu");
    EXPECT_EQ(M::passwordLabel(AuthPage::code), "Mật khẩu mới");
    l10n::setLanguage("en");
    EXPECT_EQ(M::title(AuthPage::change), "Change password");
    // The language outlives the test, so it is put back for whatever runs next.
    l10n::setLanguage("vi");
}

} // namespace
} // namespace features::account
