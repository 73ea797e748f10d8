/*
 * Chooses the learner's message from the type held in the error's detail. Transport failures are
 * tested first, then account service errors, then pack errors, the last two by status. An error
 * that matches none of them ends in the generic message.
 */
#include "App/Coordinator/LoadErrors.h"

#include "KQContent/ContentError.h"
#include "KQProgress/APIError.h"
#include "Localization/Localization.h"

namespace app {

std::string friendlyLoadError(const foundation::Error &error, const std::string &unitID) {
    const auto offline = [&] {
        return l10n::tr("Không có kết nối mạng để tải bài %@. Kiểm tra mạng rồi bấm Thử lại, "
                        "hoặc chọn bài đã có sẵn trên máy.",
                        {unitID});
    };
    // The exact codes and the 5xx range do not overlap; 503 gives the busy message and 404 the
    // generic one.
    const auto byStatus = [&](long long status) {
        if (status == 429)
            return l10n::tr("Bạn vừa tải quá nhanh. Đợi ít phút rồi bấm Thử lại.");
        if (status == 401)
            return l10n::tr("Phiên đăng nhập đã hết hạn. Đăng nhập lại để tải bài này.");
        if (status >= 500)
            return l10n::tr("Máy chủ đang bận. Đợi ít phút rồi bấm Thử lại.");
        return l10n::tr("Không tải được gói nội dung cho bài %@. Kiểm tra mạng rồi bấm Thử lại.",
                        {unitID});
    };
    // any_cast on a pointer gives null for another type instead of throwing, so a mismatch simply
    // moves on to the next test. A content error of another kind moves on too.
    if (const auto *content = std::any_cast<kqcontent::ContentError>(&error.detail);
        content && content->kind() == kqcontent::ContentError::Kind::Transport)
        return offline();
    if (const auto api = kqprogress::APIError::of(error)) {
        // The code "network" (no reply at all) goes before the status.
        if (api->code == QLatin1String("network") || api->status == 0)
            return offline();
        return byStatus(api->status);
    }
    if (const auto *pack = std::any_cast<kqcontent::PackError>(&error.detail))
        return byStatus(pack->status());
    // -1 matches no status branch, which leaves the generic text.
    return byStatus(-1);
}

} // namespace app
