/*
 * Aligns the words of the target with the heard words by comparing their keys, then walks the
 * matches to mark every target word. grade() first reduces both sides to keys, then builds a table
 * of common subsequence lengths, reads the matched pairs from it and fills the gaps between them.
 * Speed and pauses come from the times of the heard words that have a key.
 */
#include "KQSpeaking/SpeechGrader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

namespace kqspeaking::SpeechGrader {

namespace TypeText = kqtyping::TypeText;

std::string_view rawValue(Mark mark) {
    switch (mark) {
    case Mark::ok:
        return "ok";
    case Mark::wrong:
        return "wrong";
    case Mark::missing:
        return "missing";
    }
    // Reached only by a value outside the enum.
    return "missing";
}

std::optional<Mark> markFromRaw(std::string_view raw) {
    for (Mark mark : {Mark::ok, Mark::wrong, Mark::missing})
        if (rawValue(mark) == raw)
            return mark;
    return std::nullopt;
}

std::string key(std::string_view text) {
    std::string slug = TypeText::slug(text);
    const auto first = slug.find_first_not_of('_');
    if (first == std::string::npos)
        return {};
    const auto last = slug.find_last_not_of('_');
    return slug.substr(first, last - first + 1);
}

Result grade(std::string_view target, const std::vector<Heard> &heard) {
    std::vector<std::string> targetWords;
    for (const auto &range : TypeText::wordRanges(kqtyping::unicode::graphemes(target)))
        targetWords.push_back(range.text);

    std::vector<std::string> T;
    T.reserve(targetWords.size());
    // A target word with an empty key keeps its place but cannot match, since heard words with
    // empty keys are dropped below.
    for (const auto &word : targetWords)
        T.push_back(key(word));

    // Recognised punctuation and noise play no further part, not even in speed and pauses.
    std::vector<const Heard *> kept;
    std::vector<std::string> H;
    for (const auto &word : heard) {
        std::string k = key(word.text);
        if (k.empty())
            continue;
        kept.push_back(&word);
        H.push_back(std::move(k));
    }

    const std::size_t n = T.size();
    const std::size_t m = H.size();
    // L[i][j] is the length of the longest common subsequence of T from i on and H from j on. The
    // extra row and column of zeros stand for an exhausted side, so filling runs from the end
    // backwards.
    std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            L[i][j] = T[i] == H[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);

    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // For the target "a b" heard as "b a" both steps are worth 1; the tie passes over "a", so "b"
    // is matched and "a" ends up missing.
    for (std::size_t i = 0, j = 0; n > 0 && i < n && j < m;) {
        if (T[i] == H[j]) {
            pairs.emplace_back(i++, j++);
        } else if (L[i + 1][j] >= L[i][j + 1]) {
            ++i; // on a tie the target word is passed over
        } else {
            ++j;
        }
    }
    // An end marker past both lists, so the loop below also handles the words after the last
    // match.
    pairs.emplace_back(n, m);

    Result result;
    std::size_t t = 0;
    std::size_t h = 0;
    int okCount = 0;
    for (const auto &[pi, pj] : pairs) {
        // Unmatched target words pair with the heard words at the same offset in the gap.
        for (std::size_t k = t; k < pi; ++k) {
            const std::size_t q = h + (k - t);
            if (q < pj)
                result.words.push_back({targetWords[k], Mark::wrong, kept[q]->text});
            else
                result.words.push_back({targetWords[k], Mark::missing, std::nullopt});
        }
        if (pi < n) {
            result.words.push_back({targetWords[pi], Mark::ok, kept[pj]->text});
            ++okCount;
        }
        t = pi + 1;
        h = pj + 1;
    }

    // Two of three words right give 67.
    result.score = n > 0 ? static_cast<int>(std::lround(okCount * 100.0 / double(n))) : 0;

    // Times compare in whole milliseconds: 0.2 + 0.1 s is 0.30000000000000004 in binary, not
    // above 0.3 s, and a gap of 0.8 - 0.2 s is 0.6000000000000001, not a pause.
    const auto ms = [](double seconds) { return std::llround(seconds * 1000); };
    const long long span =
        kept.empty() ? 0 : ms(kept.back()->at + kept.back()->dur) - ms(kept.front()->at);
    // Six words over 2400 ms give 150. A span of 300 ms or less leaves the speed at 0, which also
    // rules out a division by zero.
    if (span > 300)
        result.wpm = static_cast<int>(std::lround(double(kept.size()) * 60000.0 / double(span)));
    // A pause runs from the end of one word to the start of the next; exactly 600 ms does not
    // count.
    for (std::size_t k = 1; k < kept.size(); ++k)
        if (ms(kept[k]->at - (kept[k - 1]->at + kept[k - 1]->dur)) > 600)
            ++result.pauses;
    return result;
}

} // namespace kqspeaking::SpeechGrader
