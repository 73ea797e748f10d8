/*
 * Turns a kit code into the text shown for it through a fixed table, and carries kit errors
 * through the application's general error type. toError stores the whole value as the error's
 * detail, and HQXAuthError::of recovers it by type, so code that handles only foundation::Error
 * can still get back the exact status and code.
 */
#include "HQXAuthKit/HQXAuthError.h"

#include "HQXAuthKit/AuthLocalization.h"

#include <array>
#include <string_view>

namespace hqxauthkit {

namespace {

struct CodeText {
    std::string_view code;
    std::string_view text;
};

// Searched from the front, so with a duplicate code the first entry would win. Different codes may
// share one text.
constexpr std::array kTexts{
    CodeText{"network", "Không kết nối được tới máy chủ."},
    CodeText{"cancelled", "Đã huỷ thao tác."},
    CodeText{"invalid_credentials", "Email hoặc mật khẩu không đúng."},
    CodeText{"email_taken", "Email này đã có tài khoản."},
    CodeText{"weak_password", "Mật khẩu cần 8 đến 128 ký tự và không quá dễ đoán."},
    CodeText{"invalid_code", "Mã xác thực không đúng hoặc đã hết hạn."},
    CodeText{"rate_limited", "Bạn thao tác hơi nhanh, vui lòng thử lại sau ít phút."},
    CodeText{"consent_required",
             "Chính sách quyền riêng tư đã đổi. Hãy cập nhật ứng dụng rồi thử lại."},
    CodeText{"google_not_configured", "Ứng dụng chưa cấu hình Google Client ID."},
    CodeText{"invalid_apple_token", "Không xác thực được phiên đăng nhập Apple."},
    CodeText{"invalid_google_token", "Không xác thực được phiên đăng nhập Google."},
    CodeText{"invalid_google_code", "Không xác thực được phiên đăng nhập Google."},
    CodeText{"invalid_passkey", "Không xác thực được Passkey."},
    CodeText{"invalid_attestation", "Không xác thực được Passkey."},
    CodeText{"invalid_challenge", "Không xác thực được Passkey."},
    CodeText{"unverified_email", "Email chưa được nhà cung cấp xác minh."},
};

// Used when the table has no entry; the code is passed as the argument for "%@".
constexpr std::string_view kOtherCode = "Đăng nhập thất bại (%@).";

} // namespace

QString HQXAuthError::errorDescription() const {
    const std::string utf8 = code.toStdString();
    for (const CodeText &entry : kTexts) {
        if (entry.code == utf8)
            return AuthLocalization::text(entry.text);
    }
    return AuthLocalization::text(kOtherCode, {utf8});
}

foundation::Error HQXAuthError::toError() const {
    // Status 401 with "invalid_credentials" gives kind Network and "sign-in: invalid_credentials
    // (HTTP 401)". "cancelled" with status 0 gives kind Invalid and "sign-in: cancelled".
    const bool fromService = status != 0 || code == QLatin1String("network");
    std::string text = "sign-in: " + code.toStdString();
    if (status != 0)
        text += " (HTTP " + std::to_string(status) + ")";
    return foundation::Error{fromService ? foundation::ErrorKind::Network
                                         : foundation::ErrorKind::Invalid,
                             std::move(text), *this};
}

std::optional<HQXAuthError> HQXAuthError::of(const foundation::Error &error) {
    // The pointer form of any_cast yields null, rather than throwing, when the detail is empty or
    // holds another type.
    if (const auto *auth = std::any_cast<HQXAuthError>(&error.detail))
        return *auth;
    return std::nullopt;
}

} // namespace hqxauthkit
