#pragma once
// Typing one Vietnamese text word by word with an input method: a word counts only when the
// composed buffer spells it, blanks are typed as blanks, punctuation-only tokens are passed over
// and a word's trailing punctuation may be left out by ending the word with a blank.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "KQTyping/Session.h"
#include "KQTyping/VietnameseComposer.h"

namespace kqtyping {

struct VietnameseChunkState {
    struct Token {
        int lower = 0; // range in chars, upper exclusive
        int upper = 0;
        std::string text;    // " " for a blank
        bool isWord = false; // holds a letter or number
    };

    std::vector<std::string> chars; // NFC characters of the text
    std::vector<Token> tokens;
    int tokenIdx = 0;
    std::string wordBuffer;
    std::set<int> bad;
    bool lastWasBad = false;
    std::int64_t errs = 0;
    bool done = false;

    explicit VietnameseChunkState(std::string_view text);

    Step type(std::string_view ch, VietnameseInputMethod method);
    void deleteBackward();
    int cursorCharIndex() const;
    // The key to press next; nothing when done or when no key is known.
    std::optional<std::string> nextKeyHint(VietnameseInputMethod method) const;
    std::vector<Char> renderedChars() const;

private:
    bool validToken() const { return tokenIdx >= 0 && tokenIdx < int(tokens.size()); }
    bool isBlank(int k) const;
    void autoSkip();
};

} // namespace kqtyping
