/*
 * Turns an error into a log line: describe() puts the fixed name from kindName() before the
 * error's text and leaves the detail out.
 */
#include "Foundation/Result.h"

namespace foundation {

std::string_view kindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Invalid:
        return "invalid";
    case ErrorKind::NotFound:
        return "not found";
    case ErrorKind::Io:
        return "io";
    case ErrorKind::Network:
        return "network";
    case ErrorKind::Engine:
        return "engine";
    case ErrorKind::Closed:
        return "closed";
    case ErrorKind::Internal:
        return "internal";
    }
    // Reached only by a value outside the enumerators, which then reads as internal.
    return "internal";
}

std::string Error::describe() const {
    std::string out(kindName(kind));
    out += ": ";
    out += text;
    return out;
}

} // namespace foundation
