#pragma once
// One result type for the boundaries of the application's modules: a value, or a small error
// that says what kind of thing failed and, in words, why. A module's own error value travels
// along as the detail where a caller needs more than the text.

#include <any>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

namespace foundation {

enum class ErrorKind {
    Invalid,  // input that cannot be read or is not allowed
    NotFound, // a file, item or record that is not there
    Io,       // disk or database
    Network,  // transport, HTTP status, time-out
    Engine,   // the study engine refused the input
    Closed,   // a service that is not open (store, key, account)
    Internal, // a fault of the program itself
};

std::string_view kindName(ErrorKind kind);

struct Error {
    ErrorKind kind = ErrorKind::Internal;
    std::string text;
    std::any detail; // the module's own error value, when there is one

    // "kind: text", for logs.
    std::string describe() const;
};

template <class T> using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(ErrorKind kind, std::string text, std::any detail = {}) {
    return tl::unexpected<Error>(Error{kind, std::move(text), std::move(detail)});
}

} // namespace foundation
