/*
 * Puts a prefix for the error's kind before its detail, so a Json error's text starts with "json:
 * ".
 */
#include "qw/core_error.h"

namespace qw {

namespace {

const char *prefix(CoreError::Kind kind) {
    switch (kind) {
    case CoreError::Kind::Json:
        return "json: ";
    case CoreError::Kind::Config:
        return "config: ";
    case CoreError::Kind::Crypto:
        return "crypto: ";
    }
    return "";
}

} // namespace

// detail_ must be declared before text_, which reads the member because the parameter is already
// moved from.
CoreError::CoreError(Kind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), text_(prefix(kind) + detail_) {}

} // namespace qw
