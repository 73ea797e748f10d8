#include "Coordinator/LoadErrors.h"

#include "KQContent/ContentError.h"
#include "Localization/Localization.h"

namespace app {

std::string friendlyLoadError(const std::exception_ptr &error, const std::string &unitID) {
    const auto generic = [&] {
        return l10n::tr("Không tải được gói nội dung cho bài %@. Kiểm tra mạng rồi bấm Thử lại.",
                        {unitID});
    };
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const kqcontent::PackError &e) {
        const int status = e.status();
        if (status == 429)
            return l10n::tr("Bạn vừa tải quá nhanh. Đợi ít phút rồi bấm Thử lại.");
        if (status == 401)
            return l10n::tr("Phiên đăng nhập đã hết hạn. Đăng nhập lại để tải bài này.");
        if (status >= 500)
            return l10n::tr("Máy chủ đang bận. Đợi ít phút rồi bấm Thử lại.");
        return generic();
    } catch (const kqcontent::ContentError &e) {
        if (e.kind() == kqcontent::ContentError::Kind::Transport)
            return l10n::tr("Không có kết nối mạng để tải bài %@. Kiểm tra mạng rồi bấm Thử lại, "
                            "hoặc chọn bài đã có sẵn trên máy.",
                            {unitID});
        return generic();
    } catch (...) {
        return generic();
    }
    return generic();
}

} // namespace app
