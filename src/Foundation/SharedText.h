#pragma once
// A text that many records hold alike (the reason of a mastery change, say), kept once: every
// SharedText made from the same characters points at one immutable copy, counted, and freed with
// the last. It reads, compares and prints as the std::string it holds. Safe to make, copy and drop
// on any thread.

#include <atomic>
#include <iosfwd>
#include <string>
#include <string_view>

namespace foundation {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string_view text); // NOLINT(google-explicit-constructor): a text reads as one
    SharedText(const std::string &text) : SharedText(std::string_view(text)) {} // NOLINT
    SharedText(const char *text) : SharedText(std::string_view(text)) {}         // NOLINT
    SharedText(const SharedText &other) noexcept;
    SharedText(SharedText &&other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    SharedText &operator=(const SharedText &other) noexcept;
    SharedText &operator=(SharedText &&other) noexcept;
    ~SharedText() { release(); }

    const std::string &str() const { return node_ ? node_->text : none(); }
    operator const std::string &() const { return str(); } // NOLINT(google-explicit-constructor)
    bool empty() const { return !node_; }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const SharedText &a, const SharedText &b) {
        return a.node_ == b.node_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText &a, const std::string &b) { return a.str() == b; }
    friend bool operator==(const SharedText &a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText &a, const char *b) { return a.str() == b; }

    struct Node {
        std::atomic<long> refs{1};
        std::string text;
    };

private:
    static const std::string &none();
    void makeShared(std::string_view text);
    void release() noexcept;

    Node *node_ = nullptr; // none for the empty text
};

std::ostream &operator<<(std::ostream &out, const SharedText &text);

} // namespace foundation
