/*
 * Moves a cursor over a Vietnamese text split into words and single blanks. type feeds each key
 * through VietnameseComposer into wordBuffer; when the buffer completes the word, it is cleared,
 * the index advances and autoSkip passes over tokens that need no typing or sets done. The buffer
 * belongs to the token at tokenIdx, so both must change together. The cursor, the key hint and the
 * rendered cells are worked out afresh from these two, and bad keeps the character indices where
 * errors happened.
 */
#include "KQTyping/VietnameseChunk.h"

#include "KQTyping/UnicodeText.h"

namespace kqtyping {
namespace {

bool letterOrNumber(std::string_view ch) {
    return unicode::isLetterChar(ch) || unicode::isNumberChar(ch);
}

// The word without its trailing punctuation, when that is shorter and not empty.
std::optional<std::string> withoutTrailingPunctuation(const std::string &text) {
    // "chào!" gives "chào". A word that already ends in a letter or number, or a text of
    // punctuation alone, gives nothing, so the caller can tell that there is no shorter form.
    std::vector<std::string> chars = unicode::graphemes(text);
    if (chars.empty() || letterOrNumber(chars.back()))
        return std::nullopt;
    while (!chars.empty() && !letterOrNumber(chars.back()))
        chars.pop_back();
    if (chars.empty())
        return std::nullopt;
    return unicode::join(chars);
}

// Only case is ignored: "A" equals "a", but "a" and "ạ" differ, which is how a missing tone shows
// up as a mismatch.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return unicode::nfc(unicode::lower(a)) == unicode::nfc(unicode::lower(b));
}

// For a circumflex outside VNI the key is the base letter itself, pressed again. That view points
// into base, so the caller must copy it while base is alive.
std::string_view shapeKey(VietnameseComposer::Shape shape, const std::string &base,
                          VietnameseInputMethod method) {
    using S = VietnameseComposer::Shape;
    const bool vni = method == VietnameseInputMethod::vni;
    switch (shape) {
    case S::circumflex:
        return vni ? "6" : std::string_view(base);
    case S::breve:
        return vni ? "8" : "w";
    case S::horn:
        return vni ? "7" : "w";
    case S::stroke:
        return vni ? "9" : "d";
    case S::plain:
        break;
    }
    return {};
}

std::string_view toneKey(VietnameseComposer::Tone tone, VietnameseInputMethod method) {
    using T = VietnameseComposer::Tone;
    const bool vni = method == VietnameseInputMethod::vni;
    switch (tone) {
    case T::acute:
        return vni ? "1" : "s";
    case T::grave:
        return vni ? "2" : "f";
    case T::hook:
        return vni ? "3" : "r";
    case T::tilde:
        return vni ? "4" : "x";
    case T::dot:
        return vni ? "5" : "j";
    case T::none:
        break;
    }
    return {};
}

} // namespace

// "Xin chào!" becomes the word 0 to 3, a blank 3 to 4 and the word 4 to 9 with its punctuation. An
// empty text is done at once.
VietnameseChunkState::VietnameseChunkState(std::string_view text)
    : chars(unicode::graphemes(unicode::nfc(text))) {
    const int n = int(chars.size());
    for (int p = 0; p < n;) {
        if (unicode::isWhiteSpaceChar(chars[std::size_t(p)])) {
            // Each white space character gets its own token with the text " ", so a line break is
            // also typed as a space, while chars keeps the original.
            tokens.push_back({p, p + 1, " ", false});
            ++p;
            continue;
        }
        Token t{p, p, {}, false};
        while (p < n && !unicode::isWhiteSpaceChar(chars[std::size_t(p)])) {
            // One letter or number makes the whole run a word; a lone dash stays a non-word that
            // autoSkip passes over.
            t.isWord = t.isWord || letterOrNumber(chars[std::size_t(p)]);
            t.text += chars[std::size_t(p)];
            ++p;
        }
        t.upper = p;
        tokens.push_back(std::move(t));
    }
    autoSkip();
}

bool VietnameseChunkState::isBlank(int k) const {
    return k >= 0 && k < int(tokens.size()) && !tokens[std::size_t(k)].isWord &&
           tokens[std::size_t(k)].text == " ";
}

// Stops at a word or at a blank other than the first token. In "a – b" the dash is passed over but
// both blanks around it remain to be typed. Running off the end sets done.
void VietnameseChunkState::autoSkip() {
    while (validToken()) {
        if (tokens[std::size_t(tokenIdx)].isWord)
            return;
        if (isBlank(tokenIdx) && tokenIdx != 0)
            return;
        ++tokenIdx;
    }
    done = true;
}

Step VietnameseChunkState::type(std::string_view ch, VietnameseInputMethod method) {
    if (done || !validToken())
        return Step::ignored();
    const Token token = tokens[std::size_t(tokenIdx)];
    // autoSkip leaves only words and blanks under the cursor, so this token is a blank. A wrong
    // key is counted and marked without moving on.
    if (!token.isWord) {
        if (ch == " ") {
            lastWasBad = false;
            ++tokenIdx;
            autoSkip();
            return Step::ok(std::nullopt, done);
        }
        ++errs;
        bad.insert(token.lower);
        lastWasBad = true;
        return Step::bad();
    }
    // A space before anything has been typed is ignored rather than counted as an error.
    if (tokenIdx == 0 && wordBuffer.empty() && ch == " ")
        return Step::ignored();

    // An empty result means the key was not accepted. The buffer then stays as it was, so wrong
    // keys are counted but never need deleting.
    if (auto fed = VietnameseComposer::feedTowardTarget(wordBuffer, token.text, ch, method)) {
        wordBuffer = *fed;
        lastWasBad = false;
        // Checked after each accepted key, so a word ends by itself and the blank after it is
        // typed as its own token.
        if (VietnameseComposer::isWordComplete(wordBuffer, token.text, method)) {
            wordBuffer.clear();
            ++tokenIdx;
            autoSkip();
            return Step::ok(token.text, done);
        }
        return Step::ok(std::nullopt, false);
    }
    // With "chào" in the buffer for "chào! bạn", one space ends the word without its "!", also
    // uses up the blank token and lands on "bạn". The step reports "chào", the form really typed.
    if (ch == " " && !wordBuffer.empty()) {
        const auto shorter = withoutTrailingPunctuation(token.text);
        if (shorter && VietnameseComposer::isWordComplete(wordBuffer, *shorter, method)) {
            wordBuffer.clear();
            ++tokenIdx;
            if (isBlank(tokenIdx))
                ++tokenIdx; // the typed blank stands for it
            autoSkip();
            return Step::ok(*shorter, done);
        }
    }
    ++errs;
    // Repeated errors at one place raise errs each time but mark the index once.
    bad.insert(cursorCharIndex());
    lastWasBad = true;
    return Step::bad();
}

// Removes one whole grapheme, so a letter goes together with its marks. Errors already counted
// stay, and a completed word cannot be reopened.
void VietnameseChunkState::deleteBackward() {
    if (done || !validToken() || !tokens[std::size_t(tokenIdx)].isWord || wordBuffer.empty())
        return;
    auto b = unicode::graphemes(wordBuffer);
    b.pop_back();
    wordBuffer = unicode::join(b);
    lastWasBad = false;
}

int VietnameseChunkState::cursorCharIndex() const {
    if (done || !validToken())
        return chars.empty() ? 0 : int(chars.size()) - 1;
    const Token &t = tokens[std::size_t(tokenIdx)];
    if (!t.isWord)
        return t.lower;
    const auto b = unicode::graphemes(unicode::nfc(wordBuffer));
    const int length = t.upper - t.lower;
    // The first mismatch holds the cursor. For "bạn" starting at 4, the buffer "ba" gives 5, since
    // the tone is missing, and "bạ" gives 6.
    for (int k = 0; k < int(b.size()) && k < length; ++k)
        if (!sameIgnoringCase(b[std::size_t(k)], chars[std::size_t(t.lower + k)]))
            return t.lower + k;
    // Clamped to the token's last character, for a buffer that is already as long as the word.
    return std::min(t.lower + int(b.size()), t.upper - 1);
}

std::optional<std::string> VietnameseChunkState::nextKeyHint(VietnameseInputMethod method) const {
    if (done || !validToken())
        return std::nullopt;
    const Token &t = tokens[std::size_t(tokenIdx)];
    if (isBlank(tokenIdx))
        return " ";
    if (!t.isWord)
        return std::nullopt;
    const auto b = unicode::graphemes(unicode::nfc(wordBuffer));
    const int length = t.upper - t.lower;
    // Letters come first: until the buffer has the word's length, the hint is the base letter of
    // the next character, even if an earlier one still lacks a mark.
    if (int(b.size()) < length)
        return VietnameseComposer::decompose(chars[std::size_t(t.lower) + b.size()]).base;
    if (method == VietnameseInputMethod::withoutTones)
        return std::nullopt;
    // The buffer now holds at least length characters, so b[k] is valid. Shape goes before tone:
    // for "ấ" with "a" typed, VNI hints "6" and then "1". Marks that are present but unwanted give
    // no hint.
    for (int k = 0; k < length; ++k) {
        const auto want = VietnameseComposer::decompose(chars[std::size_t(t.lower + k)]);
        const auto have = VietnameseComposer::decompose(b[std::size_t(k)]);
        if (want.shape != have.shape && want.shape != VietnameseComposer::Shape::plain)
            return std::string(shapeKey(want.shape, want.base, method));
        if (want.tone != have.tone && want.tone != VietnameseComposer::Tone::none)
            return std::string(toneKey(want.tone, method));
    }
    return std::nullopt;
}

std::vector<Char> VietnameseChunkState::renderedChars() const {
    std::vector<Char> out;
    const int k = cursorCharIndex();
    const std::string cursor = lastWasBad ? "cur bad" : "cur";
    // An index stays in bad after it is typed correctly, so the finished character shows as "fix"
    // instead of "ok".
    auto typed = [&](int p) { return bad.count(p) ? "fix" : "ok"; };
    const auto b = unicode::graphemes(unicode::nfc(wordBuffer));
    for (int ti = 0; ti < int(tokens.size()); ++ti) {
        const Token &t = tokens[std::size_t(ti)];
        for (int p = t.lower; p < t.upper; ++p) {
            const std::string &c = chars[std::size_t(p)];
            // Once done, no cell gets the cursor class, although cursorCharIndex still returns the
            // last index.
            if (done || ti < tokenIdx) {
                out.push_back({c, typed(p)});
            } else if (ti > tokenIdx) {
                out.push_back({c, ""});
            } else if (t.isWord) {
                const int j = p - t.lower;
                Char cell{c, ""};
                // A match shows the text's own character, keeping its case; a mismatch shows what
                // was typed. With "ba" for "bạn" the cells read b, a, n, with the cursor on the a.
                if (j < int(b.size()))
                    cell = sameIgnoringCase(b[std::size_t(j)], c) ? Char{c, typed(p)}
                                                                  : Char{b[std::size_t(j)], "cur"};
                if (p == k)
                    cell.cls = cursor;
                out.push_back(cell);
            } else {
                out.push_back({c, p == k ? cursor : ""});
            }
        }
    }
    return out;
}

} // namespace kqtyping
