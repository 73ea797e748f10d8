#pragma once
// The content module's failures as the application's Result: a ContentError becomes an Error of
// the matching kind with the same text, and travels along as its detail (a PackError as such, so
// that a caller can read its status).

#include <QFuture>

#include <exception>
#include <type_traits>

#include "Foundation/Result.h"
#include "KQContent/ContentError.h"

namespace kqcontent {

// Names refused, sealed files that do not open and records that do not read are Invalid; files and
// folders Io; transport, size limit and HTTP status Network.
foundation::ErrorKind errorKind(ContentError::Kind kind);
foundation::Error toError(const ContentError &error);
// A failure thrown by this module's calls and futures: a ContentError as above; any other
// exception an Internal error with its text.
foundation::Error errorOf(const std::exception_ptr &error);

// Runs `f`, giving its value or the failure it threw.
template <class F> auto capture(F &&f) -> foundation::Result<std::invoke_result_t<F>> {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            f();
            return {};
        } else {
            return f();
        }
    } catch (...) {
        return tl::unexpected(errorOf(std::current_exception()));
    }
}

// Waits for `future` and gives its value or its failure.
template <class T> foundation::Result<T> resultOf(QFuture<T> &future) {
    return capture([&]() -> T {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            return future.result();
    });
}

} // namespace kqcontent
