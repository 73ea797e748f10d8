/*
 * Checks how a folder of CSV files turns into the sample dataset, and how lessons, the grammar
 * catalog and pack items come out of it. The first fixture gives a test a fresh temporary folder
 * that starts with just a unit file; the test writes further files and loads, and may rewrite a
 * file and load again, since loading reads the folder anew. Records are joined across files by the
 * code in their first column. The second fixture loads the real content from the source tree, and
 * its tests hold that content to rules between its parts, such as a phrase being its words joined
 * by spaces.
 */
#include "KQContent/SampleDataset.h"
#include "KQTyping/UnicodeText.h"
#include "KQContent/SampleDataText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

using kqcontent::BilingualChunk;
using kqcontent::BilingualExercise;
using kqcontent::SampleDatasetV2;
using kqcontent::WordGloss;
using kqtyping::Lesson;
using kqtyping::Seg;

namespace fs = std::filesystem;

namespace {

// A sample folder written file by file; the unit file is there unless a test removes it.
class SampleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template must be a writable string that
        // is kept until the finished name is copied into dir.
        std::string tmpl = (fs::temp_directory_path() / "sample-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The values differ from the defaults (Unit 03, A1), so a test can tell what was read from
        // what was filled in.
        write("unit.csv", "ten_unit,chu_de,trinh_do\nUnit 9,Chủ đề,B1\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a load can read it. Binary mode keeps bytes such as \r\n as given, and writing to an
    // existing name replaces its content.
    void write(const std::string &name, const std::string &text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A failed load marks the test as failed but still returns an empty dataset, so the caller
    // carries on instead of throwing. EXPECT is needed here because ASSERT returns without a value
    // and does not compile in a function that returns one.
    SampleDatasetV2 load() {
        auto data = SampleDatasetV2::load(dir);
        EXPECT_TRUE(data.has_value());
        return data.value_or(SampleDatasetV2{});
    }
    fs::path dir;
};

// Keeps the words in order and drops the other gloss fields, for tests where just the order or the
// splitting matters.
std::vector<std::string> words(const std::vector<WordGloss> &glosses) {
    std::vector<std::string> out;
    for (const WordGloss &g : glosses)
        out.push_back(g.word);
    return out;
}

TEST_F(SampleFolder, NoUnitFileMeansNoDataset) {
    // The vocabulary file shows that other data does not make up for the absent unit file.
    write("tu-vung.csv", "ma_cum,cum_tu\nV1,wake up\n");
    fs::remove(dir / "unit.csv");
    EXPECT_FALSE(SampleDatasetV2::load(dir).has_value());
    EXPECT_FALSE(SampleDatasetV2::load(dir / "absent").has_value());
}

TEST_F(SampleFolder, UnitHeaderDefaultsOnlyForMissingColumnOrRecord) {
    struct Case {
        std::string unitCsv;
        std::string title, topic, level;
    };
    // The first row has a header but no record, so the three defaults apply. In the second the
    // title field is there but empty, and it stays empty. The third starts with a UTF-8 byte order
    // mark, which must not become part of the first column's name, ends its lines with \r\n, and
    // lacks two columns, which take their defaults. The last is an empty file, which still counts
    // as a unit file.
    const Case cases[] = {
        {"ten_unit,chu_de,trinh_do\n", "Unit 03 — Daily routines", "Sinh hoạt hằng ngày", "A1"},
        {"ten_unit,chu_de,trinh_do\n,Chủ đề,A2\n", "", "Chủ đề", "A2"},
        {"\xEF\xBB\xBFten_unit\r\nMy unit\r\n", "My unit", "Sinh hoạt hằng ngày", "A1"},
        {"", "Unit 03 — Daily routines", "Sinh hoạt hằng ngày", "A1"},
    };
    for (const Case &c : cases) {
        write("unit.csv", c.unitCsv);
        SampleDatasetV2 data = load();
        EXPECT_EQ(data.unitTitle, c.title) << c.unitCsv;
        EXPECT_EQ(data.unitTopic, c.topic) << c.unitCsv;
        EXPECT_EQ(data.unitLevel, c.level) << c.unitCsv;
    }
}

TEST_F(SampleFolder, OnlyUnitFileGivesEmptyUnitsAndOneGrammarUnit) {
    SampleDatasetV2 data = load();
    // A unit without items is still known: its lesson has a value with no paragraphs, unlike the
    // nullopt that an unknown id gives.
    for (auto id : {SampleDatasetV2::vocabUnitID, SampleDatasetV2::grammarUnitID,
                    SampleDatasetV2::writingUnitID}) {
        auto lesson = data.lesson(id);
        ASSERT_TRUE(lesson.has_value()) << id;
        EXPECT_TRUE(lesson->paras.empty());
        EXPECT_EQ(lesson->key, id);
        EXPECT_TRUE(data.unitRefs(id).empty());
    }
    // The catalog keeps its one lesson and one unit even with no sentences; the unit then counts
    // 0.
    auto catalog = data.grammarCatalog();
    ASSERT_EQ(catalog.lessons.size(), 1u);
    ASSERT_EQ(catalog.lessons[0].units.size(), 1u);
    EXPECT_EQ(catalog.lessons[0].units[0].count, 0);
    // With no word file, the lookup is exactly the built-in lexicon.
    EXPECT_EQ(data.wordGlossLookup, SampleDatasetV2::builtinGrammarLexicon());
}

TEST_F(SampleFolder, PhraseWordsSortedStablyByOrder) {
    // The second record has no code and is dropped, so three records give two items.
    write("tu-vung.csv", "ma_cum,cum_tu,nghia_viet\nV1,p,nghĩa\n,skipped,x\nV2,q,\n");
    // The order x does not read as a number and sorts before 1, while +3 reads as 3 and comes
    // last. The two words of order 1 keep their file order, oneA before oneB, which an unstable
    // sort would not ensure.
    write("tung-tu.csv", "ma_cum,thu_tu,tu,tu_loai,nghia_viet,phien_am\n"
                         "V1,2,two,,,\nV1,1,oneA,,,\nV1,x,zero,,,\nV1,1,oneB,,,\nV1,+3,three,,,\n");
    SampleDatasetV2 data = load();
    ASSERT_EQ(data.vocabItems.size(), 2u);
    EXPECT_EQ(words(data.vocabItems[0].words),
              (std::vector<std::string>{"zero", "oneA", "oneB", "two", "three"}));
    // V2 has no records in the word file; it is still listed, with no words.
    EXPECT_TRUE(data.vocabItems[1].words.empty());
    EXPECT_EQ(data.vocabItems[0].ref, "u03:v:V1");
    EXPECT_EQ(data.unitRefs(SampleDatasetV2::vocabUnitID),
              (std::vector<std::string>{"u03:v:V1", "u03:v:V2"}));
}

TEST_F(SampleFolder, WordFileOverridesBuiltinEntriesByLowerCasedWord) {
    // The key is the lower-cased word, but the gloss keeps the file's spelling: Brushes is found
    // under brushes. Đi under đi shows that the lowering covers letters beyond ASCII.
    write("tung-tu.csv", "ma_cum,thu_tu,tu,tu_loai,nghia_viet,phien_am\n"
                         "V1,1,Brushes,V,chải (bàn chải),/x/\n"
                         "V1,2,Đi,Verb,đi bộ,/di/\n");
    write("ngu-phap.csv", "ma_cau_truc,ten_cau_truc,cong_thuc\nR,Rule,S + V\n");
    write("vi-du-ngu-phap.csv", "ma_cau_truc,thu_tu,cau_en\nR,1,She brushes her hair.\n");
    SampleDatasetV2 data = load();
    EXPECT_EQ(data.wordGlossLookup.at("brushes"),
              (WordGloss{"Brushes", "V", "chải (bàn chải)", "/x/"}));
    EXPECT_EQ(data.wordGlossLookup.at("đi").word, "Đi");
    // Glossing a text gives back the word as the text spells it, brushes, with the other fields
    // from the file's record for Brushes.
    EXPECT_EQ(SampleDatasetV2::glossWords("brushes", data.wordGlossLookup),
              (std::vector<WordGloss>{{"brushes", "V", "chải (bàn chải)", "/x/"}}));
    ASSERT_EQ(data.grammarItems.size(), 1u);
    // Index 1 is the second word of "She brushes her hair."; the sentence takes the file's gloss
    // too, so the word file must be merged before the sentences are glossed.
    EXPECT_EQ(data.grammarItems[0].words[1], (WordGloss{"brushes", "V", "chải (bàn chải)", "/x/"}));
    EXPECT_EQ(data.wordGlossLookup.size(), 31u);
}

TEST_F(SampleFolder, ExamplesNeedAKnownRule) {
    // PS comes twice and the later record wins, so the name is Present simple and not Old name.
    // The rule without a code is dropped.
    write("ngu-phap.csv", "ma_cau_truc,ten_cau_truc,cong_thuc,giai_thich,ghi_chu_bien_doi\n"
                          "PS,Old name,old,,\nPS,Present simple,S + V-s,Giải thích,go → goes\n"
                          ",Nameless,x,,\n");
    // There is no thu_tu column here, yet the id ends in 1; where a file gives a thu_tu of 2, as
    // in the pack test below, the id ends in 2. The examples for XX and for an empty code have no
    // rule to join and are left out.
    write("vi-du-ngu-phap.csv", "ma_cau_truc,cau_en,cau_vi,phan_mang_ngu_phap,dang_goc\n"
                                "PS,He goes by bus.,Anh ấy đi xe buýt.,goes,go\n"
                                "XX,Dropped.,,,\n,Dropped too.,,,\n");
    SampleDatasetV2 data = load();
    ASSERT_EQ(data.grammarItems.size(), 1u);
    const auto &g = data.grammarItems[0];
    EXPECT_EQ(g.id, "g:U03:PS:1");
    EXPECT_EQ(g.ruleName, "Present simple");
    EXPECT_EQ(g.transformNote, "go → goes");
    EXPECT_EQ(words(g.words), (std::vector<std::string>{"He", "goes", "by", "bus"}));
    // The full stop is cut from "bus." before the lookup, and the gloss comes from the built-in
    // lexicon, as this folder has no word file.
    EXPECT_EQ(g.words[3], (WordGloss{"bus", "Noun", "xe buýt", "/bʌs/"}));
    EXPECT_EQ(data.grammarByRef.at("g:U03:PS:1"), g);

    auto lesson = data.lesson(SampleDatasetV2::grammarUnitID);
    // The conditions are tested from left to right, so a missing lesson or paragraph stops the
    // test before anything is dereferenced or indexed.
    ASSERT_TRUE(lesson && lesson->paras.size() == 1 && lesson->paras[0].size() == 1);
    // The pronunciation joins the words' IPA with spaces and without their slashes: /bʌs/ becomes
    // the last part, bʌs. The rule's name and formula, with a middle dot between, take the place
    // of the question.
    EXPECT_EQ(lesson->paras[0][0],
              (Seg{"He goes by bus.", "Anh ấy đi xe buýt.", "hiː ɡəʊz baɪ bʌs", std::nullopt,
                   "g:U03:PS:1", "Present simple \u00B7 S + V-s", std::nullopt}));
    // Title and level come from the unit file, but the ids keep U03 even though this unit is
    // called Unit 9.
    auto catalog = data.grammarCatalog();
    EXPECT_EQ(catalog.course.id, "grammar-v2");
    EXPECT_EQ(catalog.lessons[0].id, "U03-g");
    EXPECT_EQ(catalog.lessons[0].title, "Unit 9 \u00B7 Chủ đề");
    EXPECT_EQ(catalog.lessons[0].level, "B1");
    EXPECT_EQ(catalog.lessons[0].units[0].id, "U03-g-u1");
    EXPECT_EQ(catalog.lessons[0].units[0].count, 1);
}

TEST_F(SampleFolder, ExercisesTakeSortedChunksAndTheirOwnPrefixes) {
    // Order 10 comes after 2, so the sort is by number; as text, 10 would come before 2. The
    // quoted comma is a field holding one comma, and the chunk without an exercise code is
    // dropped.
    write("cum-dap-an.csv", "ma_bai,thu_tu,cum_vi,cum_en,dau_cau_sau_cum\n"
                            "E1,10,c,C,.\nE1,2,b,B,\nE1,1,a,A,\",\"\n,1,x,X,\n");
    write("writing.csv", "ma_bai,de_en,de_vi,dap_an_mau\nE1,Write.,Viết.,\"A, B C.\"\n");
    write("reading.csv", "ma_bai,cau_hoi_en,cau_hoi_vi,dap_an\nE1,Why?,Tại sao?,A B.\n");
    SampleDatasetV2 data = load();
    ASSERT_EQ(data.writingItems.size(), 1u);
    ASSERT_EQ(data.readingItems.size(), 1u);
    // The writing and the reading exercise share the code E1 and so get the same chunks; the w or
    // r in their ids keeps them as two entries in bilingualByRef.
    const std::vector<BilingualChunk> chunks = {
        {1, "a", "A", ","}, {2, "b", "B", ""}, {10, "c", "C", "."}};
    EXPECT_EQ(data.writingItems[0].chunks, chunks);
    EXPECT_EQ(data.readingItems[0].chunks, chunks);
    EXPECT_EQ(data.writingItems[0].id, "u03:w:E1");
    EXPECT_EQ(data.readingItems[0].id, "u03:r:E1");
    // Writing has no passage at all, while reading has one that is empty because its file lacks
    // the column.
    EXPECT_EQ(data.writingItems[0].passage, std::nullopt);
    EXPECT_EQ(data.readingItems[0].passage, std::optional<std::string>(""));
    EXPECT_EQ(data.bilingualByRef.size(), 2u);

    auto lesson = data.lesson(SampleDatasetV2::writingUnitID);
    ASSERT_TRUE(lesson && lesson->paras.size() == 1);
    // The learner types the model answer, so that is the English text; the Vietnamese prompt is
    // its translation and the English prompt its question.
    EXPECT_EQ(lesson->paras[0][0], (Seg{"A, B C.", "Viết.", std::nullopt, std::nullopt, "u03:w:E1",
                                        "Write.", std::nullopt}));
    EXPECT_EQ(*data.bilingualExercises(SampleDatasetV2::readingUnitID), data.readingItems);
    // No listening file was written, and the unit still gives a list, an empty one, rather than
    // nullopt.
    EXPECT_TRUE(data.bilingualExercises(SampleDatasetV2::listeningUnitID)->empty());
}

TEST_F(SampleFolder, ListeningDurationIsAWholeNumberOrAbsent) {
    // A is 45, with a transcript that spans two lines inside quotes. The empty field, 4.5 and the
    // 7 after a space give no duration, while -3 and +8 are taken as whole numbers.
    write("listening.csv", "ma_bai,loi_thoai,thoi_luong_giay\n"
                           "A,\"A: Hi.\nB: Hello.\",45\nB,,\nC,,-3\nD,,4.5\nE,, 7\nF,,+8\n");
    SampleDatasetV2 data = load();
    std::vector<std::optional<std::int64_t>> durations;
    for (const BilingualExercise &ex : data.listeningItems)
        durations.push_back(ex.durationSec);
    EXPECT_EQ(durations, (std::vector<std::optional<std::int64_t>>{45, std::nullopt, -3,
                                                                   std::nullopt, std::nullopt, 8}));
    EXPECT_EQ(data.listeningItems[0].transcript, std::optional<std::string>("A: Hi.\nB: Hello."));
    EXPECT_EQ(data.listeningItems[0].audioPath, std::optional<std::string>(""));

    // A missing column gives 0, unlike the empty field above, which gives no duration.
    write("listening.csv", "ma_bai,loi_thoai\nA,x\n");
    EXPECT_EQ(load().listeningItems.at(0).durationSec, std::optional<std::int64_t>(0));
}

TEST_F(SampleFolder, RepeatedCodesListTwiceAndMapKeepsLater) {
    write("tu-vung.csv", "ma_cum,cum_tu\nV1,first\nV1,second\n");
    write("tung-tu.csv",
          "ma_cum,thu_tu,tu,tu_loai,nghia_viet,phien_am\nV1,1,wake,Verb,thức,/weɪk/\n");
    SampleDatasetV2 data = load();
    // The list, and the lesson made from it, keep both records; the map has one entry per
    // reference, and the later record replaces the earlier.
    ASSERT_EQ(data.vocabItems.size(), 2u);
    EXPECT_EQ(data.vocabByRef.size(), 1u);
    EXPECT_EQ(data.vocabByRef.at("u03:v:V1").phrase, "second");
    auto lesson = data.lesson(SampleDatasetV2::vocabUnitID);
    ASSERT_EQ(lesson->paras.size(), 2u);
    // Both records join the words of V1 by code, so even "second" gets the pronunciation of wake.
    // The file has no meaning column, which gives an empty translation.
    EXPECT_EQ(lesson->paras[1][0],
              (Seg{"second", "", "weɪk", std::nullopt, "u03:v:V1", std::nullopt, std::nullopt}));
}

TEST_F(SampleFolder, UnknownUnitIdsGiveNothing) {
    write("tu-vung.csv", "ma_cum,cum_tu\nV1,wake up\n");
    SampleDatasetV2 data = load();
    // Ids match exactly or not at all: another case, the bare U03, another lesson's id and an
    // empty id find nothing.
    for (std::string_view id : {"u03-v-u1", "U03-V-U1", "U03", "R1-u1", ""}) {
        EXPECT_FALSE(data.lesson(id).has_value()) << id;
        EXPECT_TRUE(data.unitRefs(id).empty()) << id;
        EXPECT_FALSE(data.bilingualExercises(id).has_value()) << id;
    }
    // These units are known but hold no bilingual exercises, so the answer is nullopt and not an
    // empty list.
    EXPECT_FALSE(data.bilingualExercises(SampleDatasetV2::vocabUnitID).has_value());
    EXPECT_FALSE(data.bilingualExercises(SampleDatasetV2::grammarUnitID).has_value());
}

TEST_F(SampleFolder, PackItemsInSkillOrder) {
    write("tu-vung.csv", "ma_cum,cum_tu,nghia_viet\nV1,wake up,thức giấc\n");
    write("ngu-phap.csv", "ma_cau_truc,ten_cau_truc,cong_thuc\nR,Rule,S + V\n");
    write("vi-du-ngu-phap.csv", "ma_cau_truc,thu_tu,cau_en,cau_vi\nR,2,It rains.,Trời mưa.\n");
    write("listening.csv", "ma_bai,cau_hoi_en,cau_hoi_vi,dap_an\nL1,Who?,Ai?,Nam.\n");
    write("writing.csv", "ma_bai,de_en,de_vi,dap_an_mau\nW1,Write.,Viết.,I do.\n");
    // The listening file is written before the writing file, yet its item comes last: the order is
    // fixed by skill and not by the files.
    auto items = load().allPackItems();
    ASSERT_EQ(items.size(), 4u);
    std::vector<QString> refs;
    for (const auto &item : items)
        refs.push_back(item.ref);
    EXPECT_EQ(refs, (std::vector<QString>{"u03:v:V1", "g:U03:R:2", "u03:w:W1", "u03:l:L1"}));
    // V1 has no word records, so there is no pronunciation to join, and the field is absent rather
    // than empty.
    EXPECT_EQ(items[0].ipa, std::nullopt);
    EXPECT_EQ(items[0].q, std::nullopt);
    EXPECT_EQ(items[1].ipa, std::optional<QString>("ɪt reɪnz"));
    // A pack item's question is the formula alone; the lesson puts the rule's name before it.
    EXPECT_EQ(items[1].q, std::optional<QString>("S + V"));
    EXPECT_EQ(items[3].en, "Nam.");
    EXPECT_EQ(items[3].vi, "Ai?");
    EXPECT_EQ(items[3].q, std::optional<QString>("Who?"));
}

// The shipped unit: what a learner meets first.
class ShippedSample : public ::testing::Test {
protected:
    void SetUp() override {
        const char *root = std::getenv("QW_SOURCE_DIR");
        // A failed ASSERT here ends the setup and the test body is not run, so no path is built
        // from a null pointer.
        ASSERT_NE(root, nullptr);
        auto loaded = SampleDatasetV2::load(fs::path(root) / "resources" / "sample-data");
        ASSERT_TRUE(loaded.has_value());
        data = *loaded;
    }
    SampleDatasetV2 data;
};

TEST_F(ShippedSample, LoadsFiveUnitsWithItems) {
    EXPECT_EQ(data.unitTitle, "Unit 03 — Daily routines");
    EXPECT_EQ(data.unitTopic, "Sinh hoạt hằng ngày");
    EXPECT_EQ(data.unitLevel, "A1");
    for (auto id : {SampleDatasetV2::vocabUnitID, SampleDatasetV2::grammarUnitID,
                    SampleDatasetV2::writingUnitID, SampleDatasetV2::readingUnitID,
                    SampleDatasetV2::listeningUnitID}) {
        auto lesson = data.lesson(id);
        ASSERT_TRUE(lesson.has_value()) << id;
        EXPECT_GE(lesson->paras.size(), 2u) << id;
        EXPECT_EQ(data.unitRefs(id).size(), lesson->paras.size()) << id;
        // Each paragraph holds exactly one segment, which is why the count of references above
        // equals the count of paragraphs.
        for (const auto &para : lesson->paras) {
            ASSERT_EQ(para.size(), 1u);
            EXPECT_FALSE(para[0].en.empty()) << id;
            EXPECT_FALSE(para[0].vi.value_or("").empty()) << para[0].en;
        }
    }
    EXPECT_GE(data.vocabItems.size(), 10u);
    EXPECT_EQ(data.allPackItems().size(),
              data.vocabItems.size() + data.grammarItems.size() + data.bilingualByRef.size());
}

TEST_F(ShippedSample, BuiltIntoTheProgramAsTheDefaultFolder) {
    // Loading without a folder must give the same items as the source tree, so a built-in copy
    // that lags behind the files fails here.
    auto builtIn = SampleDatasetV2::load();
    ASSERT_TRUE(builtIn.has_value());
    EXPECT_EQ(builtIn->vocabItems, data.vocabItems);
    EXPECT_EQ(builtIn->grammarItems, data.grammarItems);
    EXPECT_EQ(builtIn->bilingualByRef, data.bilingualByRef);
}

TEST_F(ShippedSample, GrammarCatalogMatchesRules) {
    std::map<std::string, int> perRule;
    for (const auto &g : data.grammarItems)
        ++perRule[g.ruleCode];
    // Three rules with three examples each make nine sentences, and the catalog's single unit must
    // count all nine.
    EXPECT_EQ(perRule.size(), 3u);
    for (const auto &[rule, n] : perRule)
        EXPECT_EQ(n, 3) << rule;
    auto catalog = data.grammarCatalog();
    ASSERT_EQ(catalog.lessons.size(), 1u);
    EXPECT_EQ(catalog.lessons[0].level, "A1");
    EXPECT_EQ(catalog.lessons[0].title, "Unit 03 — Daily routines \u00B7 Sinh hoạt hằng ngày");
    ASSERT_EQ(catalog.lessons[0].units.size(), 1u);
    EXPECT_EQ(catalog.lessons[0].units[0].count, qint64(data.grammarItems.size()));
}

TEST_F(ShippedSample, GrammarSentencesUseTheWholeLexiconAndAreFullyGlossed) {
    std::set<std::string> used;
    for (const auto &g : data.grammarItems) {
        for (const WordGloss &w : g.words) {
            // Lexicon keys are in lower case, so She at the start of a sentence must be lowered to
            // count as a use of she.
            used.insert(kqtyping::unicode::lower(w.word));
            EXPECT_FALSE(w.meaningVi.empty()) << g.sentenceEn << ": " << w.word;
            EXPECT_FALSE(w.ipa.empty()) << g.sentenceEn << ": " << w.word;
        }
        // The focus must appear letter for letter within its sentence.
        EXPECT_NE(g.sentenceEn.find(g.grammarFocus), std::string::npos) << g.sentenceEn;
    }
    // The check also runs the other way: a lexicon entry that no sentence uses fails, so removing
    // a sentence may call for removing its words.
    for (const auto &[key, gloss] : SampleDatasetV2::builtinGrammarLexicon()) {
        EXPECT_TRUE(used.count(key)) << key;
        // The word file must not change what the lexicon says of its own words.
        EXPECT_EQ(data.wordGlossLookup.at(key), gloss) << key;
    }
}

TEST_F(ShippedSample, PhrasesMatchTheirWordsAndAnswersTheirChunks) {
    for (const auto &v : data.vocabItems) {
        std::string joined;
        for (const WordGloss &w : v.words) {
            // A space goes before each word but the first, so wake and up give "wake up" without
            // one at either end.
            joined += (joined.empty() ? "" : " ") + w.word;
            EXPECT_TRUE(w.ipa.starts_with("/") && w.ipa.ends_with("/")) << w.word;
            EXPECT_FALSE(w.meaningVi.empty() || w.pos.empty()) << w.word;
        }
        EXPECT_EQ(joined, v.phrase);
        EXPECT_FALSE(v.exampleEn.empty() || v.exampleVi.empty()) << v.phrase;
    }
    // The punctuation follows its chunk directly and the space comes before the next one: A with a
    // comma, B, then C with a full stop give "A, B C.". The answer must match this exactly.
    for (const auto &[ref, ex] : data.bilingualByRef) {
        std::string joined;
        for (const BilingualChunk &c : ex.chunks)
            joined += (joined.empty() ? "" : " ") + c.en + c.punctuationAfter;
        EXPECT_EQ(joined, ex.fullAnswer) << ref;
        EXPECT_FALSE(ex.promptEn.empty() || ex.promptVi.empty()) << ref;
    }
    for (const auto &ex : data.readingItems)
        EXPECT_FALSE(ex.passage.value_or("").empty());
    // The transcript must have more than one line, and an absent duration counts as 0 and fails.
    for (const auto &ex : data.listeningItems) {
        EXPECT_NE(ex.transcript.value_or("").find('\n'), std::string::npos);
        EXPECT_GT(ex.durationSec.value_or(0), 0);
    }
}

} // namespace
