/*
 * Checks MediaBundle::entries, which unpacks one byte array into named media entries, and
 * Prefetcher::plan, which picks the leading items that fit a time budget. The bundle tests share
 * one helper that builds the bytes; a malformed bundle must throw a corrupt-file error and give no
 * entries at all.
 */
#include "KQContent/MediaBundle.h"
#include "KQContent/ContentError.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace kqcontent;

namespace {

// Lays out a bundle as a four-byte big-endian index length, the JSON index, then the blob. Index
// ranges are [offset, length], counted from the start of the blob. A nonzero lengthDelta makes the
// stored length wrong on purpose.
QByteArray bundle(const QByteArray &index, const QByteArray &blob, int lengthDelta = 0) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(index.size() + lengthDelta), out.data());
    return out + index + blob;
}

TEST(MediaBundle, EntriesComeInPathOrder) {
    const auto entries =
        MediaBundle::entries(bundle(R"({"b":[0,2],"a":[2,1],"c/d.m4a":[0,3]})", "xyz"));
    // Ranges may overlap: b takes xy, a takes z, and the third entry takes all three bytes again.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (MediaEntry{"a", "z"}));
    EXPECT_EQ(entries[1], (MediaEntry{"b", "xy"}));
    EXPECT_EQ(entries[2], (MediaEntry{"c/d.m4a", "xyz"}));
    EXPECT_TRUE(MediaBundle::entries(bundle("{}", "")).empty());
    const auto empty = MediaBundle::entries(bundle(R"({"e":[0,0]})", ""));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].data.isEmpty());
}

// Ranges are checked to the byte: offset 1 plus length 3 ends at 4, past a blob of 3. The huge
// length is 2^64 - 1, which would wrap to 0 if added to offset 1 in unsigned 64-bit arithmetic.
TEST(MediaBundle, MalformedBundlesFailWhole) {
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"three bytes", QByteArray(3, '\0')},
        {"index longer than the file", bundle(R"({"a":[0,1]})", "x", 2)},
        {"index not json", bundle("{", "x")},
        {"index a list", bundle("[]", "x")},
        {"one number", bundle(R"({"a":[0]})", "xyz")},
        {"three numbers", bundle(R"({"a":[0,1,2]})", "xyz")},
        {"negative offset", bundle(R"({"a":[-1,1]})", "xyz")},
        {"negative length", bundle(R"({"a":[0,-1]})", "xyz")},
        {"one byte past the end", bundle(R"({"a":[0,1],"b":[1,3]})", "xyz")},
        {"offset past the end", bundle(R"({"a":[4,0]})", "xyz")},
        {"fraction", bundle(R"({"a":[0,1.5]})", "xyz")},
        {"string", bundle(R"({"a":["0","1"]})", "xyz")},
        {"huge length", bundle(R"({"a":[1,18446744073709551615]})", "xyz")},
        {"non-empty range over an empty blob", bundle(R"({"a":[0,1]})", "")},
        {"a path given twice", bundle(R"({"a":[0,1],"a":[1,2]})", "xyz")},
        {"index followed by a NUL", bundle(QByteArray("{\"a\":[0,1]}\0{}", 14), "xyz")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            MediaBundle::entries(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const ContentError &e) {
            EXPECT_EQ(e.kind(), ContentError::Kind::CorruptFile);
        }
    }
}

TEST(Prefetcher, TakesItemsWhileUnderBudget) {
    std::vector<PrefetchItem> items;
    for (int i = 0; i < 8; ++i)
        items.push_back({QString::number(i), 140});
    // 25 wpm: 140 characters take 67.2 s; totals 0, 67.2, ..., 268.8 are under 300.
    EXPECT_EQ(Prefetcher::plan(items, 25, 300), (QStringList{"0", "1", "2", "3", "4"}));
    // Speeds up to 10 use 10 wpm: 50 characters a minute.
    for (qint64 wpm : {-3, 0, 10})
        EXPECT_EQ(Prefetcher::plan({{"a", 50}, {"b", 50}, {"c", 1}}, wpm, 60.5),
                  (QStringList{"a", "b"}))
            << wpm;
    // At 11 wpm, or 55 characters a minute, a takes about 54.5 s, so b starts under 60. At 10 wpm
    // b would start at exactly 60 and be left out.
    EXPECT_EQ(Prefetcher::plan({{"a", 50}, {"b", 50}}, 11, 60), (QStringList{"a", "b"}));
    EXPECT_TRUE(Prefetcher::plan(items, 25, 0).isEmpty());
    EXPECT_TRUE(Prefetcher::plan(items, 25, -1).isEmpty());
    // The budget is compared with the time before an item, so a tiny positive one still admits a
    // first item of any length.
    EXPECT_EQ(Prefetcher::plan({{"long", 1000000}, {"next", 1}}, 25, 0.001), QStringList{"long"});
    EXPECT_EQ(Prefetcher::plan({{"a", 0}, {"a", 0}}, 25, 1), (QStringList{"a", "a"}));
}

} // namespace
