#pragma once

// The single error of the engine interface. Engine code throws it; the C interface catches it
// and reports its kind and text form to the caller.

#include <exception>
#include <string>

namespace qw {

class CoreError : public std::exception {
public:
    enum class Kind {
        Json,   // a document is not readable
        Config, // a configuration was rejected
        Crypto, // sealing or opening a pack failed
    };

    CoreError(Kind kind, std::string detail);

    static CoreError json(std::string detail) { return {Kind::Json, std::move(detail)}; }
    static CoreError config(std::string detail) { return {Kind::Config, std::move(detail)}; }
    static CoreError crypto(std::string detail) { return {Kind::Crypto, std::move(detail)}; }

    Kind kind() const noexcept { return kind_; }
    const std::string &detail() const noexcept { return detail_; }

    // "json: <detail>", "config: <detail>" or "crypto: <detail>".
    const std::string &text() const noexcept { return text_; }
    const char *what() const noexcept override { return text_.c_str(); }

    friend bool operator==(const CoreError &a, const CoreError &b) {
        return a.kind_ == b.kind_ && a.detail_ == b.detail_;
    }

private:
    Kind kind_;
    std::string detail_;
    std::string text_;
};

} // namespace qw
