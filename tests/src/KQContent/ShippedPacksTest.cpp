// The plain content packs shipped in resources/packs, read the way the application reads them.

#include "KQContent/ContentStore.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstdlib>
#include <map>

using namespace kqcontent;

namespace {

// Without the variable the result is empty, which the test checks before it opens a store.
QString packsFolder() {
    const char *root = std::getenv("QW_SOURCE_DIR");
    return root ? QString::fromUtf8(root) + "/resources/packs" : QString();
}

// How each catalog's item references name their skill, so reviews find the right page.
enum class RefRule { vocab, reading, listening, writing, prompt };

// Listening and writing references both start with t, so the question tells them apart: writing
// has one, while listening has none and must have sp. An empty question counts as none.
bool refFits(RefRule rule, const LessonPack::Item &item) {
    const bool hasQuestion = !item.q.value_or("").isEmpty();
    switch (rule) {
    case RefRule::vocab:
        return item.ref.startsWith("c:") && item.ipa.has_value();
    case RefRule::reading:
        return item.ref.startsWith("r:");
    case RefRule::listening:
        return item.ref.startsWith("t") && !hasQuestion && item.sp.has_value();
    case RefRule::writing:
        return item.ref.startsWith("t") && hasQuestion;
    case RefRule::prompt:
        return item.ref.startsWith("p:") && hasQuestion;
    }
    // Reached just for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new rule is not handled.
    return false;
}

TEST(ShippedPacks, EveryCatalogAndLessonPackReads) {
    ASSERT_FALSE(packsFolder().isEmpty());
    const ContentStore store = ContentStore::folder(packsFolder());
    const std::map<QString, RefRule> catalogs = {{"catalog", RefRule::vocab},
                                                 {"catalog-reading", RefRule::reading},
                                                 {"catalog-listening", RefRule::listening},
                                                 {"catalog-writing", RefRule::writing},
                                                 {"catalog-prompt", RefRule::prompt}};
    // Declared outside the loops, so a reference or unit id must be unique across the five
    // catalogs and not merely within one.
    QSet<QString> refs, unitIds;
    int passageParagraphs = 0;
    for (const auto &[name, rule] : catalogs) {
        SCOPED_TRACE(name.toStdString());
        Catalog catalog;
        ASSERT_NO_THROW(catalog = store.catalog(name));
        ASSERT_FALSE(catalog.lessons.empty());
        // Starts empty for each catalog, so each must offer A1 or A2 and also B1 by itself.
        QSet<QString> levels;
        for (const Catalog::LessonInfo &info : catalog.lessons) {
            SCOPED_TRACE(info.id.toStdString());
            levels.insert(info.level);
            LessonPack pack;
            ASSERT_NO_THROW(pack = store.lesson(info.id));
            EXPECT_EQ(pack.id, info.id);
            EXPECT_EQ(pack.level, info.level);
            // Must stop the test on a mismatch, since the loop indexes both lists with the same
            // position.
            ASSERT_EQ(pack.units.size(), info.units.size());
            for (size_t u = 0; u < info.units.size(); ++u) {
                const LessonPack::Unit &unit = pack.units[u];
                EXPECT_EQ(unit.id, info.units[u].id);
                EXPECT_TRUE(unit.id.startsWith(info.id + "-u")) << unit.id.toStdString();
                EXPECT_FALSE(unitIds.contains(unit.id)) << unit.id.toStdString();
                unitIds.insert(unit.id);
                // The catalog states its counts apart from the packs, so a segment added to a pack
                // needs the catalog's count raised too.
                EXPECT_EQ(info.units[u].count, qint64(unit.segs.size()));
                for (const LessonPack::Item &item : unit.segs) {
                    EXPECT_TRUE(refFits(rule, item)) << item.ref.toStdString();
                    EXPECT_FALSE(refs.contains(item.ref)) << item.ref.toStdString();
                    refs.insert(item.ref);
                    EXPECT_FALSE(item.en.trimmed().isEmpty() || item.vi.trimmed().isEmpty())
                        << item.ref.toStdString();
                }
                auto lesson = pack.lesson(unit.id);
                ASSERT_TRUE(lesson.has_value());
                ASSERT_FALSE(lesson->paras.empty());
                // Keeps the largest paragraph count among the passages. The check at the end needs
                // one passage of at least two paragraphs, which shows that paragraphs are kept
                // apart.
                if (lesson->kind == kqtyping::Lesson::Kind::passage)
                    passageParagraphs = std::max(passageParagraphs, int(lesson->paras.size()));
            }
        }
        EXPECT_TRUE(levels.contains("A1") || levels.contains("A2"));
        EXPECT_TRUE(levels.contains("B1"));
    }
    EXPECT_GE(passageParagraphs, 2);
}

} // namespace
