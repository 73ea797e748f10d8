/*
 * Checks that a pack cache asks its reader for a given file name once and answers later finds from
 * memory, until it is cleared. The reader counts its calls by name, so the counts show which finds
 * reached it.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <map>

#include "App/Coordinator/PackCache.h"
#include "KQContent/ContentError.h"

namespace {

const QByteArray kPack = R"({"id": "V1", "level": "A1", "units": [
    {"id": "V1-u1", "title": "Hello", "segs": [{"ref": "c:hi", "en": "hi", "vi": "chào"}]}]})";

TEST(PackCache, EachFileIsReadOnceUntilCleared) {
    std::map<QString, int> reads;
    const std::vector<kqcontent::ContentReader> readers = {[&](const QString &name) {
        ++reads[name];
        if (name != "lessons/V1.json")
            throw std::runtime_error("missing");
        return kPack;
    }};
    app::PackCache cache;
    for (int i = 0; i < 3; ++i) {
        const auto pack = cache.find("V1", std::string("V1-u1"), readers);
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->units.size(), 1u);
    }
    EXPECT_FALSE(cache.find("V1", std::string("V1-u9"), readers)); // not in the pack
    EXPECT_EQ(reads["lessons/V1-full.json"], 1); // a missing file is remembered too
    EXPECT_EQ(reads["lessons/V1.json"], 1);

    cache.clear();
    EXPECT_TRUE(cache.find("V1", std::nullopt, readers));
    EXPECT_EQ(reads["lessons/V1.json"], 2);
    EXPECT_FALSE(cache.find("../V1", std::nullopt, readers)); // not a safe id: nothing is read
    // The two names are the "-full" file and the plain one of V1. A read for the rejected id would
    // have added a third key to the map.
    EXPECT_EQ(reads.size(), 2u);
}

} // namespace
