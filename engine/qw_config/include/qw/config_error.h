// The error of every configuration operation: unreadable JSON, a document that does not read
// as a configuration, or a configuration that fails validation.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace qw {

class ConfigError : public std::exception {
public:
    enum class Kind {
        Json,    // the input is not valid JSON text
        Schema,  // not an object, too new a schema, or the record does not read
        Invalid, // validation found problems
    };

    static ConfigError json(std::string text);
    static ConfigError schema(std::string text);
    static ConfigError invalid(std::vector<std::string> messages);

    Kind kind() const noexcept { return kind_; }
    // The single text of Json and Schema; the messages of Invalid.
    const std::vector<std::string> &messages() const noexcept { return messages_; }

    // "json: <text>", "schema: <text>" or "invalid: " with the messages joined by "; ".
    const std::string &text() const noexcept { return text_; }
    const char *what() const noexcept override { return text_.c_str(); }

    friend bool operator==(const ConfigError &a, const ConfigError &b) {
        return a.kind_ == b.kind_ && a.messages_ == b.messages_;
    }

private:
    ConfigError(Kind kind, std::vector<std::string> messages);

    Kind kind_;
    std::vector<std::string> messages_;
    std::string text_;
};

} // namespace qw
