/*
 * Checks SampleDatasetV2::loadPromptBilingual, which reads a JSON document into exercises grouped
 * by unit id. The first tests build small documents from shared string helpers and show that one
 * fault empties the whole result. The last test loads the prompt file from the source tree and
 * compares it, unit by unit, with the catalog and lesson packs read through ContentStore.
 */
#include "KQContent/ContentStore.h"
#include "KQContent/SampleDataset.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

using kqcontent::BilingualChunk;
using kqcontent::BilingualExercise;
using kqcontent::SampleDatasetV2;

namespace {

using Units = std::map<std::string, std::vector<BilingualExercise>>;

// Builds the JSON of one exercise around a list of chunks. vi is the whole field with its trailing
// comma, not just the value, so a test can leave the field out with an empty string or set it to
// null and still have valid JSON.
std::string item(const std::string &ref, const std::string &chunks,
                 const std::string &vi = R"("vi": "Chào.",)") {
    return R"({"ref": ")" + ref +
           R"(", "source": "Greet", "contextVi": "Gặp bạn", "en": "Hi there.",)" + vi +
           R"( "chunks": [)" + chunks + "]}";
}

// Chunk 2 is declared apart from chunk 1 so that a test can put them in the wrong order.
const std::string kChunk2 = R"({"i": 2, "vi": "bạn", "en": "there", "p": "."})";
const std::string kChunk1 = R"({"i": 1, "vi": "Chào", "en": "Hi", "p": ""})";

Units load(const std::string &json) {
    return SampleDatasetV2::loadPromptBilingual(QByteArray::fromStdString(json));
}

TEST(PromptBilingual, ReadsExercisesKeepingChunkOrder) {
    Units units = load(R"({"units": {"P1-u1": [)" + item("p:1", kChunk2 + "," + kChunk1) +
                       R"(], "P2-u1": [)" + item("p:1", "") + R"(], "empty": []}, "extra": 1})");
    // The unknown top-level field extra is ignored, and a unit with an empty list still gets its
    // key. The reference p:1 may appear in two units, as each list stands alone.
    ASSERT_EQ(units.size(), 3u);
    ASSERT_EQ(units["P1-u1"].size(), 1u);
    const BilingualExercise &ex = units["P1-u1"][0];
    EXPECT_EQ(ex.id, "p:1");
    EXPECT_EQ(ex.code, "p:1");
    EXPECT_EQ(ex.kind, BilingualExercise::Kind::prompt);
    EXPECT_EQ(ex.promptEn, "Greet");
    EXPECT_EQ(ex.promptVi, "Gặp bạn");
    EXPECT_EQ(ex.fullAnswer, "Hi there.");
    EXPECT_FALSE(ex.passage || ex.transcript || ex.audioPath || ex.durationSec);
    // The chunks stay in document order, 2 before 1; they are not sorted by i.
    EXPECT_EQ(ex.chunks,
              (std::vector<BilingualChunk>{{2, "bạn", "there", "."}, {1, "Chào", "Hi", ""}}));
    ASSERT_EQ(units["P2-u1"].size(), 1u);
    EXPECT_EQ(units["P2-u1"][0].id, "p:1");
    EXPECT_TRUE(units["empty"].empty());
}

// Many of the documents put a good exercise before the faulty one, so a reader that kept what it
// had already parsed would fail here. The faults include a missing or null vi, a number given as a
// string, a missing p and the fraction 1.5.
TEST(PromptBilingual, AnyFaultDropsTheWholeDocument) {
    const std::string good = item("p:ok", kChunk1);
    const std::string bad[] = {
        "",
        "not json",
        "[]",
        R"({"units": {}})",
        R"({"unit": {"P1": [)" + good + "]}}",
        R"({"units": []})",
        R"({"units": {"P1": {}}})",
        R"({"units": {"P1": [)" + good + "," + item("p:2", kChunk1, "") + "]}}",
        R"({"units": {"P1": [)" + good + "," + item("p:2", kChunk1, R"("vi": null,)") + "]}}",
        R"({"units": {"P1": [)" + good + "," +
            item("p:2", R"({"i": "1", "vi": "", "en": "", "p": ""})") + "]}}",
        R"({"units": {"P1": [)" + good + "," + item("p:2", R"({"i": 1, "vi": "", "en": ""})") +
            "]}}",
        R"({"units": {"P1": [)" + good + "," +
            item("p:2", R"({"i": 1.5, "vi": "", "en": "", "p": ""})") + "]}}",
        R"({"units": {"P1": [)" + good + R"(, 7]}})",
    };
    for (const std::string &json : bad)
        EXPECT_TRUE(load(json).empty()) << json;
    // The same good exercise alone loads, so the empty results above come from the added faults.
    EXPECT_EQ(load(R"({"units": {"P1": [)" + good + "]}}").size(), 1u);
}

// The shipped prompt file answers every unit of the shipped prompt catalog, and the pack items
// carry the references a study round gives each chunk.
TEST(PromptBilingual, ShippedFileMatchesThePromptCatalog) {
    // The source folder comes from the environment; without it the test fails here, before a null
    // pointer is used to build the path.
    const char *root = std::getenv("QW_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const QString packs = QString::fromUtf8(root) + "/resources/packs";
    QFile file(packs + "/prompt-bilingual.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Units units = SampleDatasetV2::loadPromptBilingual(file.readAll());
    ASSERT_FALSE(units.empty());

    const auto store = kqcontent::ContentStore::folder(packs);
    const kqcontent::Catalog catalog = store.catalog("catalog-prompt");
    size_t unitCount = 0;
    for (const auto &lesson : catalog.lessons) {
        const kqcontent::LessonPack pack = store.lesson(lesson.id);
        for (const auto &unit : pack.units) {
            ++unitCount;
            auto it = units.find(unit.id.toStdString());
            ASSERT_NE(it, units.end()) << unit.id.toStdString();
            ASSERT_FALSE(it->second.empty());
            std::vector<std::string> chunkRefs;
            for (const BilingualExercise &ex : it->second) {
                std::string joined;
                for (const BilingualChunk &c : ex.chunks) {
                    // Chunks are joined by single spaces with their punctuation attached: Hi and
                    // there with a full stop give "Hi there." So both the order and the
                    // punctuation must match the full answer.
                    joined += (joined.empty() ? "" : " ") + c.en + c.punctuationAfter;
                    // A reference is the exercise id, # and the chunk number, for example p:1#2.
                    chunkRefs.push_back(ex.id + "#" + std::to_string(c.id));
                    EXPECT_FALSE(c.vi.empty());
                }
                EXPECT_EQ(joined, ex.fullAnswer) << ex.id;
                EXPECT_FALSE(ex.promptEn.empty() || ex.promptVi.empty()) << ex.id;
            }
            std::vector<std::string> itemRefs;
            for (const auto &seg : unit.segs)
                itemRefs.push_back(seg.ref.toStdString());
            // Comparing the lists whole checks order and count too, so each pack item stands for
            // exactly one chunk.
            EXPECT_EQ(itemRefs, chunkRefs) << unit.id.toStdString();
        }
    }
    // Every catalog unit was found in the file above, so with distinct unit ids equal counts mean
    // the file has no units beyond the catalog.
    EXPECT_EQ(unitCount, units.size());
}

} // namespace
