// Loading the sample unit from its nine CSV files and answering the coordinator's questions.

#include "KQContent/SampleDataset.h"
#include "KQTyping/UnicodeText.h"
#include "KQContent/SampleDataText.h"

#include <QFileInfo>

#include <algorithm>

namespace kqcontent {

namespace {

namespace fs = std::filesystem;

using Record = SampleDatasetV2::Record;

constexpr std::string_view kFolderName = "sample-data";
constexpr std::string_view kMiddleDot = " \u00B7 ";

// A cell's text, or `missing` when the file has no such column.
std::string cell(const Record &record, const std::string &column, std::string_view missing = {}) {
    // A column that is present but blank gives an empty string, not `missing`.
    auto it = record.find(column);
    return it == record.end() ? std::string(missing) : it->second;
}

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Asked through QFileInfo because the built-in folder is a ":" resource path, which Qt can open
// and std::filesystem cannot.
bool hasUnitFile(const fs::path &folder) {
    return QFileInfo(qs((folder / "unit.csv").string())).isFile();
}

std::vector<Record> readFile(const fs::path &folder, std::string_view name) {
    return SampleDatasetV2::parseCSVFile(folder / name);
}

} // namespace

// Tries the resources first, so a copy in the source tree is used only when the program was built
// without its own. The folder counts as found by its "unit.csv" alone; the other files are not
// checked here.
std::optional<fs::path> SampleDatasetV2::defaultDirectory() {
    // The folder built into the program's resources.
    const fs::path builtIn = fs::path(":") / kFolderName;
    if (hasUnitFile(builtIn))
        return builtIn;
#if !defined(NDEBUG) && defined(QW_SOURCE_ROOT)
    const fs::path dev = fs::path(QW_SOURCE_ROOT) / "resources" / kFolderName;
    if (hasUnitFile(dev))
        return dev;
#endif
    return std::nullopt;
}

// Reads all nine files first, then joins them by their code columns: words to phrases, rules to
// example sentences, answer chunks to exercises. The order of the steps matters, since the word
// lookup must be full before sentences are glossed and the chunks sorted before exercises copy
// them.
std::optional<SampleDatasetV2>
SampleDatasetV2::load(const std::optional<std::filesystem::path> &folder) {
    // A folder given by the caller stands alone: when it has no "unit.csv", the load gives nothing
    // and does not fall back to the default folder.
    const std::optional<fs::path> dir = folder ? folder : defaultDirectory();
    if (!dir || !hasUnitFile(*dir))
        return std::nullopt;

    const std::vector<Record> unitRows = readFile(*dir, "unit.csv");
    const std::vector<Record> phraseRows = readFile(*dir, "tu-vung.csv");
    const std::vector<Record> wordRows = readFile(*dir, "tung-tu.csv");
    const std::vector<Record> ruleRows = readFile(*dir, "ngu-phap.csv");
    const std::vector<Record> exampleRows = readFile(*dir, "vi-du-ngu-phap.csv");
    const std::vector<Record> writingRows = readFile(*dir, "writing.csv");
    const std::vector<Record> readingRows = readFile(*dir, "reading.csv");
    const std::vector<Record> listeningRows = readFile(*dir, "listening.csv");
    const std::vector<Record> chunkRows = readFile(*dir, "cum-dap-an.csv");

    SampleDatasetV2 data;

    // The defaults apply only to a missing column or a file without records.
    const Record noRecord;
    // Both sides are const lvalues, so this binds without a copy; `noRecord` and `unitRows` must
    // outlive `unit`. Only the first record of the file is used.
    const Record &unit = unitRows.empty() ? noRecord : unitRows.front();
    data.unitTitle = cell(unit, "ten_unit", "Unit 03 — Daily routines");
    data.unitTopic = cell(unit, "chu_de", "Sinh hoạt hằng ngày");
    data.unitLevel = cell(unit, "trinh_do", "A1");

    // Words of each phrase, with their order; the lookup takes every word, the later line winning.
    std::map<std::string, std::vector<std::pair<std::int64_t, WordGloss>>> phraseWords;
    // A copy of the shared lexicon, so that words from the file can replace its entries without
    // changing the lexicon for later loads.
    GlossLookup lookup = builtinGrammarLexicon();
    for (const Record &row : wordRows) {
        WordGloss gloss{cell(row, "tu"), cell(row, "tu_loai"), cell(row, "nghia_viet"),
                        cell(row, "phien_am")};
        // A missing, empty or non-numeric order counts as 0, which puts the word ahead of those
        // numbered from 1.
        const std::int64_t order = sampletext::parseInteger(cell(row, "thu_tu", "0")).value_or(0);
        const std::string key = kqtyping::unicode::lower(gloss.word);
        // The gloss is copied here because the lookup may take the original just below. Words
        // without a phrase code gather under the empty key, which no phrase reads, yet they still
        // enter the lookup.
        phraseWords[cell(row, "ma_cum")].emplace_back(order, gloss);
        if (!key.empty())
            lookup[key] = std::move(gloss);
    }
    // The stable sort keeps file order among equal numbers: orders 2, 1, 1 become the second line,
    // the third, then the first.
    for (auto &[code, words] : phraseWords)
        std::stable_sort(words.begin(), words.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });

    for (const Record &row : phraseRows) {
        const std::string code = cell(row, "ma_cum");
        if (code.empty())
            continue;
        // The reference is the fixed prefix plus the code, so code "c01" gives "u03:v:c01".
        VocabRichMeta phrase{.ref = "u03:v:" + code,
                             .phrase = cell(row, "cum_tu"),
                             .meaningVi = cell(row, "nghia_viet"),
                             .phraseType = cell(row, "loai_cum"),
                             .structure = cell(row, "cau_truc"),
                             .register_ = cell(row, "van_phong"),
                             .exampleEn = cell(row, "vi_du_en"),
                             .exampleVi = cell(row, "vi_du_vi"),
                             .imagePath = cell(row, "anh"),
                             .audioPath = cell(row, "audio_en"),
                             .words = {}};
        if (auto it = phraseWords.find(code); it != phraseWords.end())
            for (const auto &[order, gloss] : it->second)
                phrase.words.push_back(gloss);
        // The map gets a copy before the list takes the original. With a repeated code the list
        // keeps both phrases, while the map holds the later one.
        data.vocabByRef[phrase.ref] = phrase;
        data.vocabItems.push_back(std::move(phrase));
    }

    std::map<std::string, Record> rules;
    // A repeated rule code keeps its last row. Rules are not items themselves: one without example
    // sentences leaves no trace in the result.
    for (const Record &row : ruleRows) {
        const std::string code = cell(row, "ma_cau_truc");
        if (!code.empty())
            rules[code] = row;
    }
    for (const Record &row : exampleRows) {
        const std::string code = cell(row, "ma_cau_truc");
        auto rule = rules.find(code);
        if (code.empty() || rule == rules.end())
            continue;
        // The id uses the order cell as text, not as a number: code "S1" with order "2" gives
        // "g:U03:S1:2", and "02" would give a different id. Items stay in file order, as this list
        // is not sorted.
        GrammarExercise example{.id = "g:U03:" + code + ":" + cell(row, "thu_tu", "1"),
                                .ruleCode = code,
                                .ruleName = cell(rule->second, "ten_cau_truc"),
                                .formula = cell(rule->second, "cong_thuc"),
                                .explanation = cell(rule->second, "giai_thich"),
                                .transformNote = cell(rule->second, "ghi_chu_bien_doi"),
                                .sentenceEn = cell(row, "cau_en"),
                                .sentenceVi = cell(row, "cau_vi"),
                                .grammarFocus = cell(row, "phan_mang_ngu_phap"),
                                .baseForm = cell(row, "dang_goc"),
                                .words = {}};
        // Needs the lookup complete, with the file's words laid over the built-in ones, and must
        // come before the lookup is moved into the result.
        example.words = glossWords(example.sentenceEn, lookup);
        data.grammarByRef[example.id] = example;
        data.grammarItems.push_back(std::move(example));
    }

    std::map<std::string, std::vector<BilingualChunk>> chunks;
    for (const Record &row : chunkRows) {
        const std::string code = cell(row, "ma_bai");
        if (code.empty())
            continue;
        // The parsed order becomes the chunk's id, which the sort below uses as its key; an
        // unreadable order gives 0.
        chunks[code].push_back(
            BilingualChunk{sampletext::parseInteger(cell(row, "thu_tu", "0")).value_or(0),
                           cell(row, "cum_vi"), cell(row, "cum_en"), cell(row, "dau_cau_sau_cum")});
    }
    for (auto &[code, list] : chunks)
        std::stable_sort(
            list.begin(), list.end(),
            [](const BilingualChunk &a, const BilingualChunk &b) { return a.id < b.id; });

    using Kind = BilingualExercise::Kind;
    // Turns the rows of one file into exercises, in file order, and records each in both the given
    // list and the shared map. It reads `chunks` by reference, so it has to run after they are
    // sorted.
    auto makeExercises = [&](const std::vector<Record> &rows, Kind kind, std::string_view prefix,
                             std::vector<BilingualExercise> &out) {
        for (const Record &row : rows) {
            const std::string code = cell(row, "ma_bai");
            if (code.empty())
                continue;
            BilingualExercise ex;
            // The prefix keeps the kinds apart in the one shared map: code "b1" becomes "u03:w:b1"
            // for writing and "u03:r:b1" for reading.
            ex.id = std::string(prefix) + code;
            ex.code = code;
            ex.kind = kind;
            switch (kind) {
            case Kind::writing:
                ex.promptEn = cell(row, "de_en");
                ex.promptVi = cell(row, "de_vi");
                ex.fullAnswer = cell(row, "dap_an_mau");
                break;
            case Kind::reading:
                ex.passage = cell(row, "bai_doc");
                break;
            case Kind::listening:
                ex.transcript = cell(row, "loi_thoai");
                ex.audioPath = cell(row, "audio");
                // A missing column gives 0 seconds, but an empty or non-numeric cell gives no
                // duration.
                ex.durationSec = sampletext::parseInteger(cell(row, "thoi_luong_giay", "0"));
                break;
            case Kind::prompt:
                break;
            }
            // Reading and listening share the same question and answer columns, while writing has
            // already filled these fields from its own.
            if (kind != Kind::writing) {
                ex.promptEn = cell(row, "cau_hoi_en");
                ex.promptVi = cell(row, "cau_hoi_vi");
                ex.fullAnswer = cell(row, "dap_an");
            }
            // Chunks are matched by code alone, not by kind, so a code found in two of the
            // exercise files gets the same chunks in both.
            if (auto it = chunks.find(code); it != chunks.end())
                ex.chunks = it->second;
            data.bilingualByRef[ex.id] = ex;
            out.push_back(std::move(ex));
        }
    };
    makeExercises(writingRows, Kind::writing, "u03:w:", data.writingItems);
    makeExercises(readingRows, Kind::reading, "u03:r:", data.readingItems);
    makeExercises(listeningRows, Kind::listening, "u03:l:", data.listeningItems);

    // Moved last, because the glossing above still reads it.
    data.wordGlossLookup = std::move(lookup);
    return data;
}

// Follows the same lists in the same order as `lesson`, so reference n belongs to paragraph n of
// that unit's lesson.
std::vector<std::string> SampleDatasetV2::unitRefs(std::string_view unitID) const {
    std::vector<std::string> refs;
    auto exerciseIDs = [&refs](const std::vector<BilingualExercise> &list) {
        for (const BilingualExercise &ex : list)
            refs.push_back(ex.id);
    };
    if (unitID == vocabUnitID) {
        for (const VocabRichMeta &phrase : vocabItems)
            refs.push_back(phrase.ref);
    } else if (unitID == grammarUnitID) {
        for (const GrammarExercise &example : grammarItems)
            refs.push_back(example.id);
    } else if (unitID == writingUnitID) {
        exerciseIDs(writingItems);
    } else if (unitID == readingUnitID) {
        exerciseIDs(readingItems);
    } else if (unitID == listeningUnitID) {
        exerciseIDs(listeningItems);
    }
    return refs;
}

std::optional<std::vector<BilingualExercise>>
SampleDatasetV2::bilingualExercises(std::string_view unitID) const {
    // Returns a copy of the list, so the caller may change it freely. A known unit without
    // exercises gives an empty list, which differs from the nothing given for other ids.
    if (unitID == writingUnitID)
        return writingItems;
    if (unitID == readingUnitID)
        return readingItems;
    if (unitID == listeningUnitID)
        return listeningItems;
    return std::nullopt;
}

// Builds a flat list of segments from the unit's items first, then wraps each one in a paragraph.
// `en` holds the English text of the item, `vi` its Vietnamese side, and `ref` the key that leads
// back to the item in the by-reference maps.
std::optional<kqtyping::Lesson> SampleDatasetV2::lesson(std::string_view unitID) const {
    using kqtyping::Seg;
    std::vector<Seg> segs;
    // For exercises the full answer goes in `en` and the English prompt in `q`. No IPA is set, as
    // exercises carry no word glosses.
    auto exerciseSegs = [&segs](const std::vector<BilingualExercise> &list) {
        for (const BilingualExercise &ex : list)
            segs.push_back(Seg{.en = ex.fullAnswer,
                               .vi = ex.promptVi,
                               .ipa = std::nullopt,
                               .marks = std::nullopt,
                               .ref = ex.id,
                               .q = ex.promptEn,
                               .sp = std::nullopt});
    };
    if (unitID == vocabUnitID) {
        for (const VocabRichMeta &phrase : vocabItems)
            segs.push_back(Seg{.en = phrase.phrase,
                               .vi = phrase.meaningVi,
                               .ipa = joinWordIPA(phrase.words),
                               .marks = std::nullopt,
                               .ref = phrase.ref,
                               .q = std::nullopt,
                               .sp = std::nullopt});
    } else if (unitID == grammarUnitID) {
        // The question line joins rule name and formula, so "Present simple" and "S + V" read
        // "Present simple · S + V".
        for (const GrammarExercise &example : grammarItems)
            segs.push_back(Seg{.en = example.sentenceEn,
                               .vi = example.sentenceVi,
                               .ipa = joinWordIPA(example.words),
                               .marks = std::nullopt,
                               .ref = example.id,
                               .q = example.ruleName + std::string(kMiddleDot) + example.formula,
                               .sp = std::nullopt});
    } else if (unitID == writingUnitID) {
        exerciseSegs(writingItems);
    } else if (unitID == readingUnitID) {
        exerciseSegs(readingItems);
    } else if (unitID == listeningUnitID) {
        exerciseSegs(listeningItems);
    } else {
        // Leaves before a lesson is made, so an unknown id is distinct from a known unit with no
        // items, which gives a lesson without paragraphs.
        return std::nullopt;
    }
    kqtyping::Lesson lesson;
    lesson.kind = kqtyping::Lesson::Kind::items;
    lesson.key = std::string(unitID);
    for (Seg &seg : segs)
        lesson.paras.push_back({std::move(seg)});
    return lesson;
}

// Title, level and item count come from the loaded data, while the ids and course names are fixed.
// The unit id is the one `lesson` and `unitRefs` accept, so a catalog entry can be passed straight
// to them.
Catalog SampleDatasetV2::grammarCatalog() const {
    Catalog::UnitInfo unit{qs(grammarUnitID), qs(unitTitle), qint64(grammarItems.size())};
    Catalog::LessonInfo lesson{
        "U03-g", qs(unitLevel), qs(unitTitle + std::string(kMiddleDot) + unitTopic), {unit}};
    return Catalog{1, Catalog::Course{"grammar-v2", "en", "Grammar"}, {lesson}};
}

std::vector<LessonPack::Item> SampleDatasetV2::allPackItems() const {
    std::vector<LessonPack::Item> items;
    // Keeps an absent text absent instead of turning it into an empty QString.
    auto optional = [](const std::optional<std::string> &text) -> std::optional<QString> {
        return text ? std::optional<QString>(qs(*text)) : std::nullopt;
    };
    for (const VocabRichMeta &phrase : vocabItems)
        items.push_back(LessonPack::Item{qs(phrase.ref), qs(phrase.phrase), qs(phrase.meaningVi),
                                         optional(joinWordIPA(phrase.words)), std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt});
    // Unlike the lesson's question line, the pack item carries the formula without the rule name.
    for (const GrammarExercise &example : grammarItems)
        items.push_back(LessonPack::Item{qs(example.id), qs(example.sentenceEn),
                                         qs(example.sentenceVi),
                                         optional(joinWordIPA(example.words)), std::nullopt,
                                         qs(example.formula), std::nullopt, std::nullopt});
    // Looping over pointers avoids copying the three lists into the initializer list.
    for (const auto *list : {&writingItems, &readingItems, &listeningItems})
        for (const BilingualExercise &ex : *list)
            items.push_back(LessonPack::Item{qs(ex.id), qs(ex.fullAnswer), qs(ex.promptVi),
                                             std::nullopt, std::nullopt, qs(ex.promptEn),
                                             std::nullopt, std::nullopt});
    return items;
}

} // namespace kqcontent
