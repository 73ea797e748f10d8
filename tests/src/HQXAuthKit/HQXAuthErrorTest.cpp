/*
 * Checks the text shown for an error code in both languages, and how a kit error travels inside
 * the general error type. The texts depend on the process-wide language provider, so the fixture
 * saves it before each test and restores it afterwards. The second test covers equality and the
 * way back from the general error to the kit error.
 */
#include "HQXAuthKit/HQXAuthError.h"
#include "HQXAuthKit/AuthLocalization.h"

#include <gtest/gtest.h>

using namespace hqxauthkit;

namespace {

class HQXAuthErrorTest : public ::testing::Test {
protected:
    void SetUp() override { saved = AuthLocalization::isEnglishProvider(); }
    // GoogleTest also runs this when an assertion ends the test early, so a forced language does
    // not leak into later tests.
    void TearDown() override { AuthLocalization::setIsEnglishProvider(saved); }

    // Replaces the provider by a fixed answer, which makes the texts independent of the locale of
    // the machine.
    void english(bool on) {
        AuthLocalization::setIsEnglishProvider([on] { return on; });
    }

    std::function<bool()> saved;
};

TEST_F(HQXAuthErrorTest, TextsInVietnameseAndEnglish) {
    struct Case {
        const char *code;
        const char *vietnamese;
        const char *english;
    };
    // Codes are matched exactly: "network" has its own text, while "Network" falls through to the
    // general one. That general text names the code in brackets, so an empty code leaves "()".
    // Some codes share a text on purpose: both Google codes, and the passkey, attestation and
    // challenge codes.
    const std::vector<Case> cases{
        {"network", "Không kết nối được tới máy chủ.", "Could not reach the server."},
        {"cancelled", "Đã huỷ thao tác.", "Cancelled."},
        {"invalid_credentials", "Email hoặc mật khẩu không đúng.", "Incorrect email or password."},
        {"email_taken", "Email này đã có tài khoản.", "This email already has an account."},
        {"weak_password", "Mật khẩu cần 8 đến 128 ký tự và không quá dễ đoán.",
         "Passwords need 8 to 128 characters and must not be too easy to guess."},
        {"invalid_code", "Mã xác thực không đúng hoặc đã hết hạn.",
         "The code is wrong or has expired."},
        {"rate_limited", "Bạn thao tác hơi nhanh, vui lòng thử lại sau ít phút.",
         "You're going a little fast. Please try again in a few minutes."},
        {"consent_required", "Chính sách quyền riêng tư đã đổi. Hãy cập nhật ứng dụng rồi thử lại.",
         "The privacy policy has changed. Please update the app and try again."},
        {"google_not_configured", "Ứng dụng chưa cấu hình Google Client ID.",
         "The app has no Google Client ID configured."},
        {"invalid_apple_token", "Không xác thực được phiên đăng nhập Apple.",
         "Could not verify the Apple sign-in."},
        {"invalid_google_token", "Không xác thực được phiên đăng nhập Google.",
         "Could not verify the Google sign-in."},
        {"invalid_google_code", "Không xác thực được phiên đăng nhập Google.",
         "Could not verify the Google sign-in."},
        {"invalid_passkey", "Không xác thực được Passkey.", "Could not verify the passkey."},
        {"invalid_attestation", "Không xác thực được Passkey.", "Could not verify the passkey."},
        {"invalid_challenge", "Không xác thực được Passkey.", "Could not verify the passkey."},
        {"unverified_email", "Email chưa được nhà cung cấp xác minh.",
         "The provider has not verified this email."},
        {"not_configured", "Đăng nhập thất bại (not_configured).",
         "Sign-in failed (not_configured)."},
        {"http_500", "Đăng nhập thất bại (http_500).", "Sign-in failed (http_500)."},
        {"Network", "Đăng nhập thất bại (Network).", "Sign-in failed (Network)."},
        {"", "Đăng nhập thất bại ().", "Sign-in failed ()."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The status stays 0 for all codes, http_500 included, so what tells the cases apart is
        // the code.
        const HQXAuthError error{0, QString::fromUtf8(c.code)};
        english(false);
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(c.vietnamese));
        // The same error object is asked again after the switch: the language is looked up when
        // the text is requested, not when the error is made.
        english(true);
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(c.english));
    }
}

TEST_F(HQXAuthErrorTest, ConstantsEqualityAndApplicationError) {
    // The extra brackets keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(HQXAuthError::network(), (HQXAuthError{0, "network"}));
    EXPECT_EQ(HQXAuthError::cancelled(), (HQXAuthError{0, "cancelled"}));
    // The same code with another status is a different error.
    EXPECT_NE((HQXAuthError{401, "unauthorized"}), (HQXAuthError{403, "unauthorized"}));

    // The conversion to the general error is implicit and keeps the kit error inside, from where
    // HQXAuthError::of takes it out again. A refusal with status 429 gets the kind Network,
    // whereas the cancellation, with status 0, gets Invalid.
    const foundation::Error refused = HQXAuthError{429, "rate_limited"};
    EXPECT_EQ(refused.kind, foundation::ErrorKind::Network);
    EXPECT_EQ(HQXAuthError::of(refused), (HQXAuthError{429, "rate_limited"}));
    const foundation::Error local = HQXAuthError::cancelled();
    EXPECT_EQ(local.kind, foundation::ErrorKind::Invalid);
    // A general error without a kit error inside gives nothing back, which is how callers tell the
    // two apart.
    EXPECT_EQ(HQXAuthError::of(foundation::Error{}), std::nullopt);
}

} // namespace
