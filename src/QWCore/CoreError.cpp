/*
 * Maps the engine's status codes 1 to 3 to the error cases, whose values are one less, and strips
 * or adds the case's text prefix.
 */
#include "QWCore/CoreError.h"

namespace qwcore {

std::string CoreError::errorDescription() const {
    static constexpr const char *names[] = {"Json", "Config", "Crypto"};
    return std::string("CoreError.") + names[static_cast<int>(kind)] + "(detail: \"" + detail +
           "\")";
}

namespace {

constexpr const char *kPrefixes[] = {"json: ", "config: ", "crypto: "};

} // namespace

std::optional<CoreError> CoreError::fromStatus(int code, const std::string &message) {
    if (code < 1 || code > 3)
        return std::nullopt;
    const std::string prefix = kPrefixes[code - 1];
    // Code 2 with "config: bad" gives Config and "bad"; a message without its prefix is kept
    // whole.
    std::string detail = message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
    return CoreError{static_cast<Kind>(code - 1), std::move(detail)};
}

std::string CoreError::message() const {
    return kPrefixes[static_cast<int>(kind)] + detail;
}

} // namespace qwcore
