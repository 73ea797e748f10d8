// The learner's message for a failed content download, by the failure's kind.
#include <gtest/gtest.h>

#include "App/Coordinator/LoadErrors.h"
#include "KQContent/ContentError.h"
#include "KQContent/ContentResult.h"
#include "KQProgress/APIError.h"

namespace {

// The offline and generic texts name the unit, so they must hold the same id that is passed to
// friendlyLoadError below.
const std::string kOffline = "Không có kết nối mạng để tải bài L12-u2. Kiểm tra mạng rồi bấm "
                             "Thử lại, hoặc chọn bài đã có sẵn trên máy.";
const std::string kTooFast = "Bạn vừa tải quá nhanh. Đợi ít phút rồi bấm Thử lại.";
const std::string kLessonExpired = "Phiên đăng nhập đã hết hạn. Đăng nhập lại để tải bài này.";
const std::string kBusy = "Máy chủ đang bận. Đợi ít phút rồi bấm Thử lại.";
const std::string kGeneric =
    "Không tải được gói nội dung cho bài L12-u2. Kiểm tra mạng rồi bấm Thử lại.";

// Turns a content error into the general error type, so that account and content failures fit in
// one table.
foundation::Error contentError(const kqcontent::ContentError &e) {
    return kqcontent::toError(e);
}

TEST(FriendlyLoadError, EachFailureGivesItsMessage) {
    using kqcontent::ContentError;
    using kqcontent::PackError;
    using kqprogress::APIError;
    // The cases also fix which rule wins. For account errors the code "network" counts before the
    // status, so 503 with that code is offline, not busy; status 0 is offline too. A pack error
    // with status 0 is a digest mismatch: the server did answer, so it gets the generic message.
    // Transport errors are offline.
    const struct {
        const char *name;
        foundation::Error error;
        std::string message;
    } cases[] = {
        {"account: no reply", APIError::network(), kOffline},
        {"account: the code network wins over a status", APIError{503, "network"}, kOffline},
        {"account: status 0 with another code", APIError{0, "http_0"}, kOffline},
        {"account: 503", APIError{503, "http_503"}, kBusy},
        {"account: 500", APIError{500, "oops"}, kBusy},
        {"account: 429", APIError{429, "rate_limited"}, kTooFast},
        {"account: 401", APIError{401, "unauthorized"}, kLessonExpired},
        {"account: 404", APIError{404, "http_404"}, kGeneric},
        {"account: negative status", APIError{-2, "odd"}, kGeneric},
        {"pack: 503", contentError(PackError(503, "manifest")), kBusy},
        {"pack: 429", contentError(PackError(429, "manifest")), kTooFast},
        {"pack: 404", contentError(PackError(404, "file/lessons/L12.json")), kGeneric},
        {"pack: digest mismatch", contentError(PackError(0, "lessons/L12.json")), kGeneric},
        {"no answer", contentError(ContentError(ContentError::Kind::Transport, "refused")),
         kOffline},
        {"anything else", foundation::Error{foundation::ErrorKind::Internal, "boom", {}}, kGeneric},
    };
    for (const auto &c : cases) {
        // Names the failing case in the output, since all cases share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::friendlyLoadError(c.error, "L12-u2"), c.message);
    }
}

} // namespace
