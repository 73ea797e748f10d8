/*
 * Checks how lesson packs and catalogs are decoded from JSON, and how a ContentStore finds the
 * bytes to decode. The record tests pass literal documents to fromJson and compare the result with
 * a second pass through toJson. The store tests compose readers, functions that take a name and
 * return bytes or throw ContentError, and check which reader is asked and which error comes out.
 * Files for the folder tests are written to a temporary folder with put.
 */
#include "KQContent/Catalog.h"
#include "KQContent/ContentError.h"
#include "KQContent/ContentStore.h"
#include "KQContent/LessonPack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kqcontent;

namespace {

// The first item carries all the optional fields, with an empty ipa among them. The second has
// only the required ones and shows that vi may be empty, though not absent.
const char *kPack = R"({"id":"L1","level":"A1","units":[{"id":"u1","title":"One","segs":[
  {"ref":"r1","en":"apple","vi":"qu\u1ea3 t\u00e1o","ipa":"","image":"a.heic","q":"ctx","sp":"Ann","p":3},
  {"ref":"r2","en":"pear","vi":""}]}]})";

// The key "extra" belongs to no record and must be passed over.
const char *kCatalog = R"({"version":2,"course":{"id":"c","lang":"en","title":"Course"},
  "lessons":[{"id":"L1","level":"A1","title":"First","units":[{"id":"u1","title":"One","count":2}]}],
  "extra":true})";

TEST(ContentRecords, PackDecodesOptionalFieldsAndRoundTrips) {
    const auto pack = LessonPack::fromJson(kPack);
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(pack.units.size(), 1u);
    const auto &a = pack.units[0].segs[0];
    EXPECT_EQ(a.vi, QStringLiteral("quả táo"));
    EXPECT_EQ(a.ipa, QString()); // empty pronunciation is kept, not dropped
    EXPECT_EQ(a.p, 3);
    const auto &b = pack.units[0].segs[1];
    EXPECT_FALSE(b.ipa || b.image || b.q || b.sp || b.p);
    EXPECT_EQ(LessonPack::fromJson(pack.toJson()), pack);
    // Absent optionals are left out of the output, not written as null.
    EXPECT_FALSE(pack.toJson().contains("null"));
}

TEST(ContentRecords, CatalogIgnoresUnknownKeysAndRoundTrips) {
    const auto catalog = Catalog::fromJson(kCatalog);
    EXPECT_EQ(catalog.version, 2);
    ASSERT_EQ(catalog.lessons.size(), 1u);
    EXPECT_EQ(catalog.lessons[0].units[0].count, 2);
    EXPECT_EQ(Catalog::fromJson(catalog.toJson()), catalog);
}

struct BadDoc {
    const char *what;
    // Picks the decoder: Catalog when true, LessonPack otherwise.
    bool catalog;
    const char *json;
};

// One fault anywhere, even deep inside an item, must fail the whole document with a Decode error;
// no partial record comes back.
TEST(ContentRecords, StrictDecodingRejectsWholeDocument) {
    // The oversized version is 2^64 - 1, which is above the largest signed 64-bit value,
    // 9223372036854775807, and must not wrap to -1.
    const BadDoc cases[] = {
        {"pack item without vi", false,
         R"({"id":"L","level":"A1","units":[{"id":"u","title":"t","segs":[{"ref":"r","en":"e"}]}]})"},
        {"vi null", false,
         R"({"id":"L","level":"A1","units":[{"id":"u","title":"t","segs":[{"ref":"r","en":"e","vi":null}]}]})"},
        {"optional of wrong type", false,
         R"({"id":"L","level":"A1","units":[{"id":"u","title":"t","segs":[{"ref":"r","en":"e","vi":"","p":"1"}]}]})"},
        {"fractional p", false,
         R"({"id":"L","level":"A1","units":[{"id":"u","title":"t","segs":[{"ref":"r","en":"e","vi":"","p":1.5}]}]})"},
        {"kind of wrong type", false, R"({"id":"L","level":"A1","kind":3,"units":[]})"},
        {"repeated key", false, R"({"id":"L","id":"M","level":"A1","units":[]})"},
        {"units not a list", false, R"({"id":"L","level":"A1","units":{}})"},
        {"not json", false, R"({"id":"L",)"},
        {"top-level list", false, R"([])"},
        {"unit without count", true,
         R"({"version":1,"course":{"id":"c","lang":"en","title":"t"},"lessons":[{"id":"L","level":"A1","title":"t","units":[{"id":"u","title":"t"}]}]})"},
        {"version as string", true,
         R"({"version":"1","course":{"id":"c","lang":"en","title":"t"},"lessons":[]})"},
        {"version beyond 64 bits", true,
         R"({"version":18446744073709551615,"course":{"id":"c","lang":"en","title":"t"},"lessons":[]})"},
        {"course missing", true, R"({"version":1,"lessons":[]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            if (c.catalog)
                Catalog::fromJson(c.json);
            else
                LessonPack::fromJson(c.json);
            // Reached only if the faulty document was accepted.
            ADD_FAILURE() << "decoded";
        } catch (const ContentError &e) {
            EXPECT_EQ(e.kind(), ContentError::Kind::Decode);
        }
    }
}

// A reader that fails for each name; the text tells afterwards whose error was reported.
ContentReader failing(const QString &why) {
    return [why](const QString &) -> QByteArray {
        throw ContentError(ContentError::Kind::FileSystem, why);
    };
}

// A reader that gives the same bytes whatever the name. If seen is given, it collects the names
// asked for and must outlive the reader, which keeps only the pointer.
ContentReader serving(QByteArray bytes, QStringList *seen = nullptr) {
    return [bytes, seen](const QString &name) {
        if (seen)
            seen->append(name);
        return bytes;
    };
}

TEST(ContentStoreReaders, FirstReaderWinsAndLastErrorIsReported) {
    // With no readers there is no store at all, so the result has to be checked before use.
    EXPECT_FALSE(ContentStore::compose({}));

    QStringList secondSaw;
    auto store = ContentStore::compose({failing("first"), serving(kCatalog, &secondSaw)});
    ASSERT_TRUE(store);
    // The first reader's error is swallowed because the second one answers. The name "catalog"
    // reaches the reader with ".json" added.
    EXPECT_EQ(store->catalog("catalog").course.id, QStringLiteral("c"));
    EXPECT_EQ(secondSaw, QStringList{"catalog.json"});

    QStringList laterSaw;
    store = ContentStore::compose({serving(kPack), serving("{}", &laterSaw)});
    EXPECT_EQ(store->lesson("L1").id, QStringLiteral("L1"));
    // Once a reader has answered, those after it are not called.
    EXPECT_TRUE(laterSaw.isEmpty());

    store = ContentStore::compose({failing("first"), failing("second")});
    try {
        store->read("x");
        ADD_FAILURE() << "read succeeded";
    } catch (const ContentError &e) {
        // When all readers fail, the caller sees the error of the last one, not the first.
        EXPECT_EQ(e.detail(), QStringLiteral("second"));
    }
}

// The name is checked before any reader runs, so a reader handed to compose need not repeat the
// check for these forms. They cover parent steps, a backslash, a line break and a zero byte, the
// last needing an explicit length of 3.
TEST(ContentStoreReaders, UnsafeNamesNeverReachAReader) {
    QStringList seen;
    auto store = ContentStore::compose({serving(kPack, &seen)});
    for (const QString &id : QStringList{"../secret", "a/../../b", "x\\y", QStringLiteral("a\nb"),
                                         QString::fromUtf8("a\0b", 3)}) {
        SCOPED_TRACE(id.toStdString());
        try {
            store->lesson(id);
            ADD_FAILURE() << "read";
        } catch (const ContentError &e) {
            EXPECT_EQ(e.kind(), ContentError::Kind::InvalidNameRead);
        }
        // read refuses the bare name as well, so the check does not depend on going through
        // lesson.
        EXPECT_THROW(store->read(id), ContentError);
    }
    EXPECT_TRUE(seen.isEmpty());
}

// Creates the missing folders first. A failed ASSERT leaves only this helper, not the calling
// test. The file is flushed and closed when f goes out of scope, so it can be read right after the
// call.
void put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ContentStoreReaders, FolderReaderStaysInsideItsRoot) {
    QTemporaryDir tmp;
    const QString root = tmp.filePath("packs");
    put(root + "/lessons/L1.json", kPack);
    put(tmp.filePath("outside.json"), kCatalog);
    // The link's own name lies inside the root, so checking the text of the name is not enough;
    // the target has to be looked at too.
    ASSERT_TRUE(QFile::link(tmp.filePath("outside.json"), root + "/escape.json"));

    auto store = ContentStore::folder(root);
    EXPECT_EQ(store.lesson("L1").units[0].id, QStringLiteral("u1"));
    // A doubled slash is harmless and reads the same file.
    EXPECT_EQ(store.read("lessons//L1.json"), QByteArray(kPack));

    struct Case {
        const char *name;
        ContentError::Kind kind;
    } cases[] = {
        {"../outside.json", ContentError::Kind::InvalidNameRead},
        {"/etc/passwd", ContentError::Kind::InvalidNameRead},
        {"escape.json", ContentError::Kind::InvalidNameRead}, // symbolic link out of the root
        {"lessons/missing.json", ContentError::Kind::FileSystem},
    };
    // A name that stays inside the root but has no file gives FileSystem, which keeps "not there"
    // apart from "not allowed".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            store.read(c.name);
            ADD_FAILURE() << "read";
        } catch (const ContentError &e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}

TEST(ContentStoreReaders, AppReadersPreferThePackStore) {
    QTemporaryDir tmp;
    SymmetricKey key{};
    PackStore packs(tmp.filePath("data/packs"), key);
    const QString contentFolder = tmp.filePath("content");
    const QString resources = tmp.filePath("app/packs");
    put(contentFolder + "/catalog.json", "from content folder");
    put(resources + "/catalog.json", "from resources");
    put(resources + "/only-resources.json", "resources only");

    // No pack store, an empty folder name and a resources folder that does not exist leave no
    // reader at all.
    EXPECT_TRUE(ContentStore::appReaders(std::nullopt, "", tmp.filePath("none")).empty());

    auto store = ContentStore::compose(ContentStore::appReaders(packs, contentFolder, resources));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->read("catalog.json"), QByteArray("from content folder"));
    // Written after the store was composed, yet seen by the next read: the pack store is consulted
    // anew each time and comes before the content folder.
    packs.write("catalog.json", "from pack store");
    EXPECT_EQ(store->read("catalog.json"), QByteArray("from pack store"));
    // An existing content folder takes the place of the resources; it is not searched ahead of
    // them. A file found only in the resources therefore stays out of reach.
    EXPECT_THROW(store->read("only-resources.json"), ContentError); // content folder wins

    store = ContentStore::compose(ContentStore::appReaders(std::nullopt, "", resources));
    EXPECT_EQ(store->read("only-resources.json"), QByteArray("resources only"));
    // A content folder that is named but does not exist counts like an empty name, so the
    // resources are used.
    store = ContentStore::compose(
        ContentStore::appReaders(std::nullopt, tmp.filePath("missing"), resources));
    EXPECT_EQ(store->read("catalog.json"), QByteArray("from resources"));
}

} // namespace
