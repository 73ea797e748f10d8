#pragma once

// The built-in sample unit: a folder of nine CSV files loaded once at start-up into one value.

#include "KQContent/Catalog.h"
#include "KQContent/LessonPack.h"
#include "KQContent/SampleDataRecords.h"
#include "KQTyping/Lesson.h"

#include <QByteArray>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqcontent {

struct SampleDatasetV2 {
    // A CSV record: trimmed header name to cell text.
    using Record = std::map<std::string, std::string>;

    static constexpr std::string_view unitCode = "U03";
    static constexpr std::string_view vocabUnitID = "U03-v-u1";
    static constexpr std::string_view grammarUnitID = "U03-g-u1";
    static constexpr std::string_view writingUnitID = "U03-w-u1";
    static constexpr std::string_view readingUnitID = "U03-r-u1";
    static constexpr std::string_view listeningUnitID = "U03-l-u1";

    std::string unitTitle;
    std::string unitTopic;
    std::string unitLevel;
    std::vector<VocabRichMeta> vocabItems;
    std::vector<GrammarExercise> grammarItems;
    std::vector<BilingualExercise> writingItems;
    std::vector<BilingualExercise> readingItems;
    std::vector<BilingualExercise> listeningItems;
    std::map<std::string, VocabRichMeta> vocabByRef;
    std::map<std::string, GrammarExercise> grammarByRef;
    std::map<std::string, BilingualExercise> bilingualByRef;
    GlossLookup wordGlossLookup;

    // Loads the folder (or the default folder when none is given). Nothing when there is no
    // folder or it holds no "unit.csv"; any other missing or unreadable file counts as empty.
    static std::optional<SampleDatasetV2>
    load(const std::optional<std::filesystem::path> &folder = std::nullopt);

    // The "sample-data" folder among the application's resources; in debug builds, failing
    // that, the copy in the source tree. Nothing when neither holds a "unit.csv".
    static std::optional<std::filesystem::path> defaultDirectory();

    // Item references of one of the five sample units, in list order; empty for any other id.
    std::vector<std::string> unitRefs(std::string_view unitID) const;

    // The typing lesson of one of the five sample units: one single-segment paragraph per item.
    // Nothing for any other id (compared exactly).
    std::optional<kqtyping::Lesson> lesson(std::string_view unitID) const;

    // The writing, reading or listening exercises of that unit; nothing for any other id.
    std::optional<std::vector<BilingualExercise>> bilingualExercises(std::string_view unitID) const;

    // The grammar skill's catalog: one lesson holding the one grammar unit.
    Catalog grammarCatalog() const;

    // Every sample item in pack form: phrases, grammar sentences, then the writing, reading and
    // listening exercises.
    std::vector<LessonPack::Item> allPackItems() const;

    // Prompt exercises by unit from "prompt-bilingual.json". Never fails: a document with any
    // missing key or wrong type anywhere gives an empty map.
    static std::map<std::string, std::vector<BilingualExercise>>
    loadPromptBilingual(const QByteArray &bytes);

    // CSV reading. Never fails: an unreadable or non-UTF-8 file gives an empty list.
    static std::vector<Record> parseCSV(std::string_view text);
    static std::vector<Record> parseCSVFile(const std::filesystem::path &file);

    // One gloss per word of `text`, in order; words not in the lookup get empty notes.
    static std::vector<WordGloss> glossWords(std::string_view text, const GlossLookup &lookup);
    // The words' IPA without slashes, joined by spaces; nothing when none has any.
    static std::optional<std::string> joinWordIPA(const std::vector<WordGloss> &words);
    // The thirty words of the sample grammar sentences, made once on first use.
    static const GlossLookup &builtinGrammarLexicon();
};

} // namespace kqcontent
