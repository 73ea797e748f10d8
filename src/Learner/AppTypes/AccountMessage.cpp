/*
 * Turns an error into a sentence in two steps: the API error is taken out of the general one, then
 * its code is looked up in a fixed table. Each path ends in l10n::tr, so the Vietnamese texts also
 * serve as translation keys.
 */
#include "Learner/AppTypes/AccountMessage.h"

#include <map>
#include <string_view>

#include "KQProgress/APIError.h"
#include "Localization/Localization.h"

namespace apptypes {

std::string message(const foundation::Error &error) {
    // Built once, on the first call. The views point to string literals, which live as long as the
    // program.
    static const std::map<std::string, std::string_view, std::less<>> texts = {
        {"invalid_credentials", "Email hoặc mật khẩu không đúng."},
        {"email_taken", "Email này đã có tài khoản. Hãy đăng nhập."},
        {"weak_password", "Mật khẩu cần 8 đến 128 ký tự và không phải mật khẩu phổ biến."},
        {"reset_required", "Sai mật khẩu quá nhiều lần. Hãy đặt lại mật khẩu."},
        {"rate_limited", "Thử quá nhiều lần. Đợi một lúc rồi thử lại."},
        {"invalid_code", "Mã không đúng hoặc đã hết hạn."},
        {"bad_request", "Email hoặc dữ liệu chưa đúng dạng."},
        {"network", "Không kết nối được máy chủ. Kiểm tra mạng."},
        {"busy", "Máy chủ đang bận. Thử lại sau ít phút."},
    };
    const auto api = kqprogress::APIError::of(error);
    if (!api)
        return l10n::tr("Có lỗi. Thử lại sau.");
    const std::string code = api->code.toStdString();
    if (const auto it = texts.find(code); it != texts.end())
        return l10n::tr(it->second);
    // The code takes the place of %@, so an unlisted error can still be identified.
    return l10n::tr("Có lỗi (%@).", {code});
}

} // namespace apptypes
