/*
 * Checks that kqcontent::capture turns a thrown exception into an error result, and that resultOf
 * reads a finished QFuture into a value or such an error. An error carries a broad kind, a text
 * and, in detail, the exception under its own type. The first test throws through capture; the
 * second passes a value and an exception through promises.
 */
#include "KQContent/ContentResult.h"

#include <gtest/gtest.h>

#include <QPromise>

#include <stdexcept>

using foundation::ErrorKind;
using kqcontent::ContentError;
using kqcontent::PackError;

namespace {

TEST(ContentResult, FailuresKeepTheirTextAndTheirErrorAsDetail) {
    struct Case {
        const char *name;
        std::function<void()> fail;
        ErrorKind kind;
        std::string text;
    };
    // Each callable throws only when capture runs it. A PackError builds its text from both
    // arguments, so 429 and the path give the message below, while a ContentError's text comes
    // through unchanged.
    const std::vector<Case> cases = {
        {"name refused",
         [] { throw ContentError(ContentError::Kind::InvalidNameRead, "bad ../name"); },
         ErrorKind::Invalid, "bad ../name"},
        {"file system", [] { throw ContentError(ContentError::Kind::FileSystem, "disk full"); },
         ErrorKind::Io, "disk full"},
        {"no answer", [] { throw ContentError(ContentError::Kind::Transport, "refused"); },
         ErrorKind::Network, "refused"},
        {"status", [] { throw PackError(429, "/packs/L1.json"); }, ErrorKind::Network,
         "download of /packs/L1.json failed (status 429)"},
        {"another exception", [] { throw std::logic_error("oops"); }, ErrorKind::Internal, "oops"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = kqcontent::capture(c.fail);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(result.error().text, c.text);
    }
    const auto status = kqcontent::capture([] { throw PackError(401, "/p"); });
    // The pointer form of any_cast gives null unless detail holds exactly a PackError, so this
    // fails if the type is lost on the way.
    const auto *pack = std::any_cast<PackError>(&status.error().detail);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->status(), 401);
    const auto plain =
        kqcontent::capture([] { throw ContentError(ContentError::Kind::Decode, "not JSON"); });
    const auto *content = std::any_cast<ContentError>(&plain.error().detail);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->kind(), ContentError::Kind::Decode);
}

TEST(ContentResult, AFutureGivesItsValueOrItsFailure) {
    QPromise<int> value;
    QFuture<int> good = value.future();
    // The promise is finished on this same thread before resultOf runs, so nothing is left to wait
    // for.
    value.start();
    value.addResult(7);
    value.finish();
    EXPECT_EQ(kqcontent::resultOf(good), 7);
    QPromise<void> failure;
    QFuture<void> bad = failure.future();
    failure.start();
    failure.setException(std::make_exception_ptr(PackError(503, "/m")));
    failure.finish();
    const auto failed = kqcontent::resultOf(bad);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ErrorKind::Network);
    EXPECT_NE(std::any_cast<PackError>(&failed.error().detail), nullptr);
}

} // namespace
