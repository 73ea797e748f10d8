/*
 * Builds the configuration errors. The three factories pass a kind and a list of messages to the
 * one private constructor, which composes the full text at once, so the noexcept what() only has
 * to return a pointer into it.
 */
#include "qw/config_error.h"

namespace qw {

ConfigError::ConfigError(Kind kind, std::vector<std::string> messages)
    : kind_(kind), messages_(std::move(messages)) {
    switch (kind_) {
    case Kind::Json:
        text_ = "json: ";
        break;
    case Kind::Schema:
        text_ = "schema: ";
        break;
    case Kind::Invalid:
        text_ = "invalid: ";
        break;
    }
    // Messages "a" and "b" of kind Invalid give "invalid: a; b".
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (i > 0)
            text_ += "; ";
        text_ += messages_[i];
    }
}

ConfigError ConfigError::json(std::string text) {
    return {Kind::Json, {std::move(text)}};
}

ConfigError ConfigError::schema(std::string text) {
    return {Kind::Schema, {std::move(text)}};
}

ConfigError ConfigError::invalid(std::vector<std::string> messages) {
    return {Kind::Invalid, std::move(messages)};
}

} // namespace qw
