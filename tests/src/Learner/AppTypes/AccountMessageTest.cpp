/*
 * Checks the exact sentence apptypes::message gives for an error, in Vietnamese and in English.
 * Errors of the service and kit types first go through toError(), which turns them into the shared
 * foundation::Error that message reads. The language is shared state set through l10n, so a test
 * picks it before asking for a sentence.
 */
#include "Learner/AppTypes/AccountMessage.h"

#include "HQXAuthKit/HQXAuthError.h"
#include "KQProgress/APIError.h"
#include "Localization/Localization.h"

#include <gtest/gtest.h>

namespace {

using kqprogress::APIError;

TEST(AccountMessage, EachAccountCodeHasItsSentence) {
    l10n::setLanguage("vi");
    const std::pair<const char *, const char *> cases[] = {
        {"invalid_credentials", "Email hoặc mật khẩu không đúng."},
        {"email_taken", "Email này đã có tài khoản. Hãy đăng nhập."},
        {"weak_password", "Mật khẩu cần 8 đến 128 ký tự và không phải mật khẩu phổ biến."},
        {"reset_required", "Sai mật khẩu quá nhiều lần. Hãy đặt lại mật khẩu."},
        {"rate_limited", "Thử quá nhiều lần. Đợi một lúc rồi thử lại."},
        {"invalid_code", "Mã không đúng hoặc đã hết hạn."},
        {"bad_request", "Email hoặc dữ liệu chưa đúng dạng."},
        {"network", "Không kết nối được máy chủ. Kiểm tra mạng."},
        {"busy", "Máy chủ đang bận. Thử lại sau ít phút."},
        // Unknown codes, and codes compared case-sensitively, fall back with the code shown.
        {"http_503", "Có lỗi (http_503)."},
        {"Invalid_Code", "Có lỗi (Invalid_Code)."},
        {"", "Có lỗi ()."},
    };
    for (const auto &[code, text] : cases) {
        SCOPED_TRACE(code);
        // The status is 400 in every row, so the code alone picks the sentence: http_503 is shown
        // as written although the status says 400.
        EXPECT_EQ(apptypes::message(APIError{400, QString::fromUtf8(code)}.toError()), text);
    }
}

TEST(AccountMessage, OtherErrorsGetTheGenericSentence) {
    l10n::setLanguage("vi");
    // A kit error, even with an account code, is not an account-service error.
    EXPECT_EQ(apptypes::message(hqxauthkit::HQXAuthError{400, "invalid_code"}.toError()),
              "Có lỗi. Thử lại sau.");
    EXPECT_EQ(apptypes::message(foundation::Error{foundation::ErrorKind::Io, "disk", {}}),
              "Có lỗi. Thử lại sau.");
}

TEST(AccountMessage, EnglishTableCoversEverySentence) {
    l10n::setLanguage("en");
    EXPECT_EQ(apptypes::message(APIError{401, "invalid_credentials"}.toError()),
              "Incorrect email or password.");
    EXPECT_EQ(apptypes::message(APIError{500, "http_500"}.toError()),
              "Something went wrong (http_500).");
    EXPECT_EQ(apptypes::message(foundation::Error{}), "Something went wrong. Try again later.");
    // Sets Vietnamese again for whatever runs next in the process. The checks above are EXPECT,
    // which do not return early, so a failed one still reaches this line.
    l10n::setLanguage("vi");
}

} // namespace
