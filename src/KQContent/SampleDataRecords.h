#pragma once

// Value records of the built-in sample unit and of the prompt exercises.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kqcontent {

// The gloss of one word: as written in its phrase, with part of speech, Vietnamese meaning and
// IPA (normally between two slashes). Empty texts mean "not given".
struct WordGloss {
    std::string word;
    std::string pos;
    std::string meaningVi;
    std::string ipa;

    bool operator==(const WordGloss &) const = default;
};

// One vocabulary phrase of the sample unit with its teaching notes.
struct VocabRichMeta {
    std::string ref;
    std::string phrase;
    std::string meaningVi;
    std::string phraseType;
    std::string structure;
    std::string register_;
    std::string exampleEn;
    std::string exampleVi;
    std::string imagePath;
    std::string audioPath;
    std::vector<WordGloss> words;

    bool operator==(const VocabRichMeta &) const = default;
};

// One example sentence of a grammar rule.
struct GrammarExercise {
    std::string id;
    std::string ruleCode;
    std::string ruleName;
    std::string formula;
    std::string explanation;
    std::string transformNote;
    std::string sentenceEn;
    std::string sentenceVi;
    std::string grammarFocus;
    std::string baseForm;
    std::vector<WordGloss> words;

    bool operator==(const GrammarExercise &) const = default;
};

// One chunk of an exercise's answer; `id` is its order number within the exercise.
struct BilingualChunk {
    std::int64_t id = 0;
    std::string vi;
    std::string en;
    std::string punctuationAfter;

    bool operator==(const BilingualChunk &) const = default;
};

// A writing, reading, listening or prompt exercise whose answer is typed chunk by chunk.
struct BilingualExercise {
    enum class Kind { writing, reading, listening, prompt };

    std::string id;
    std::string code;
    Kind kind = Kind::writing;
    std::optional<std::string> passage;
    std::optional<std::string> transcript;
    std::optional<std::string> audioPath;
    std::optional<std::int64_t> durationSec;
    std::string promptEn;
    std::string promptVi;
    std::string fullAnswer;
    std::vector<BilingualChunk> chunks;

    bool operator==(const BilingualExercise &) const = default;

    // "writing", "reading", "listening", "prompt".
    static std::string_view rawValue(Kind kind);
    // Exactly one of the four raw values, case-sensitive; anything else gives nothing.
    static std::optional<Kind> kindFromRaw(std::string_view raw);
};

// A gloss lookup: lower-cased word to its gloss.
using GlossLookup = std::unordered_map<std::string, WordGloss>;

} // namespace kqcontent

template <> struct std::hash<kqcontent::WordGloss> {
    std::size_t operator()(const kqcontent::WordGloss &g) const noexcept {
        std::size_t h = 0;
        for (const std::string *s : {&g.word, &g.pos, &g.meaningVi, &g.ipa})
            h = h * 1099511628211ULL ^ std::hash<std::string>{}(*s);
        return h;
    }
};
