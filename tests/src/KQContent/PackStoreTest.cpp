/*
 * Checks PackStore, which keeps named files sealed under a key in a folder, and PackKey, which
 * loads or makes that key in a secret store. Writes seal the bytes into a file with .enc added to
 * its name, and reads authenticate them before giving them back. The manifest is itself stored as
 * a sealed file and lists what complete() looks for. The tests reach past the store to the raw
 * files to damage them, and use an in-memory secret store to force failures.
 */
#include "KQContent/PackStore.h"
#include "KQContent/ContentError.h"
#include "Platform/SecretStore.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kqcontent;

namespace {

// Fills the whole key with one byte, so different arguments give different keys.
SymmetricKey keyOf(std::uint8_t b) {
    SymmetricKey k{};
    k.fill(b);
    return k;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers also check
// sizes or contents.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT returns from this helper only, not from the calling test. The QFile destructor closes
// and flushes the file, so the new bytes are there for the next read.
void setFileBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Returns the kind of the ContentError that op throws; another exception type passes through to
// the test. When nothing is thrown the failure is already recorded, and Http is returned merely
// because a value is needed.
ContentError::Kind errorOf(const std::function<void()> &op) {
    try {
        op();
    } catch (const ContentError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    return ContentError::Kind::Http;
}

TEST(PackStore, SafeNames) {
    struct Case {
        QString name;
        bool safe;
    } cases[] = {
        {"", false},
        {"/abs", false},
        {"../x", false},
        {"a/../b", false},
        {"a/..", false},
        {"./x", false},
        {"a/./b", false},
        {"a/.", false},
        {"x\\..\\y", false},
        {"a\tb", false},
        {QString::fromUtf8("a\0b", 3), false},
        {QString(QChar(0x85)) + "x", false}, // C1 control
        {"manifest.json", true},
        {"lessons/L1.json", true},
        {"lessons//L1.json", true},
        {".../x", true},
        {"a.b/c.d", true},
        {QString::fromUtf8("bài học/tập 1.json"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PackStore::safe(c.name), c.safe) << c.name.toStdString();
}

TEST(PackStore, SealsWithFreshNonceAndReadsBack) {
    QTemporaryDir tmp;
    PackStore store(tmp.path(), keyOf(1));
    store.write("lessons/L1.json", "hello");
    const QByteArray first = fileBytes(store.sealedPath("lessons/L1.json"));
    store.write("lessons/L1.json", "hello");
    const QByteArray second = fileBytes(store.sealedPath("lessons/L1.json"));
    // Sealing adds 28 bytes whatever the content, so hello takes 33 bytes and an empty file takes
    // 28.
    EXPECT_EQ(first.size(), 5 + 28);
    // The same name, text and key must still give different bytes, because each write uses a new
    // nonce.
    EXPECT_NE(first, second);
    EXPECT_FALSE(second.contains("hello"));
    EXPECT_EQ(store.read("lessons/L1.json"), QByteArray("hello"));
    EXPECT_TRUE(store.has("lessons/L1.json"));

    store.write("empty", {});
    EXPECT_EQ(fileBytes(tmp.filePath("empty.enc")).size(), 28);
    EXPECT_EQ(store.read("empty"), QByteArray());
}

TEST(PackStore, TheFoldersItMakesAreTheOwnersAlone) {
    QTemporaryDir tmp;
    // The packs folder does not exist yet, so the store has to make both it and lessons, and both
    // are checked below.
    PackStore store(tmp.filePath("packs"), keyOf(1));
    store.write("lessons/L1.json", "hello");
    for (const char *folder : {"packs", "packs/lessons"}) {
        SCOPED_TRACE(folder);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(tmp.filePath(folder)).constData(), &st), 0);
        // The mask 07777 keeps the set-id and sticky bits as well, so a stray special bit would
        // fail the test too.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

TEST(PackStore, TamperingAndTruncationAreRefused) {
    QTemporaryDir tmp;
    PackStore store(tmp.path(), keyOf(1));
    store.write("f", "payload");
    const QString path = store.sealedPath("f");
    const QByteArray sealed = fileBytes(path);
    // Flips one bit in each byte in turn, over all 35 bytes of the sealed payload, so no position
    // may go unauthenticated.
    for (int i = 0; i < sealed.size(); ++i) {
        QByteArray bad = sealed;
        bad[i] = char(bad[i] ^ 0x40);
        setFileBytes(path, bad);
        EXPECT_EQ(errorOf([&] { store.read("f"); }), ContentError::Kind::CipherAuth) << i;
    }
    // 27 bytes is one less than the sealing overhead, so the file is refused for its size and gets
    // a different error from altered content.
    setFileBytes(path, sealed.left(27));
    EXPECT_EQ(errorOf([&] { store.read("f"); }), ContentError::Kind::CipherSize);
    setFileBytes(path, sealed);
    // The sealed bytes are intact again here, so the wrong key alone causes the error, and it
    // looks the same as tampering.
    EXPECT_EQ(errorOf([&] { PackStore(tmp.path(), keyOf(2)).read("f"); }),
              ContentError::Kind::CipherAuth);
    EXPECT_EQ(store.read("f"), QByteArray("payload"));
}

TEST(PackStore, UnsafeNamesAndMissingFiles) {
    QTemporaryDir tmp;
    PackStore store(tmp.filePath("packs"), keyOf(1));
    // Reads and writes report a bad name under separate kinds, so a caller can tell which
    // operation was refused.
    EXPECT_EQ(errorOf([&] { store.write("../escape", "x"); }),
              ContentError::Kind::InvalidNameWrite);
    EXPECT_EQ(errorOf([&] { store.read("../escape"); }), ContentError::Kind::InvalidNameRead);
    EXPECT_EQ(errorOf([&] { store.read("missing"); }), ContentError::Kind::FileSystem);
    EXPECT_FALSE(QFile::exists(tmp.filePath("escape.enc")));
    // Unlike read and write, has and remove do not throw for a bad name or a missing file; has
    // answers false and remove returns quietly.
    EXPECT_FALSE(store.has("../escape"));
    store.remove("missing");
    store.remove("../escape");

    // A folder in the way of the file: the write fails and reports it.
    store.write("a/b", "x");
    ASSERT_TRUE(QDir(tmp.filePath("packs")).mkpath("c.enc"));
    EXPECT_EQ(errorOf([&] { store.write("c", "y"); }), ContentError::Kind::FileSystem);
    // A file in the way of a folder.
    EXPECT_EQ(errorOf([&] { store.write("a/b.enc/d", "y"); }), ContentError::Kind::FileSystem);
    // The failed write below a/b.enc must leave the existing sealed file as it was.
    EXPECT_EQ(store.read("a/b"), QByteArray("x"));
}

TEST(PackStore, ManifestAndCompleteness) {
    QTemporaryDir tmp;
    PackStore store(tmp.path(), keyOf(1));
    EXPECT_FALSE(store.manifest());
    EXPECT_FALSE(store.complete());

    // A manifest that lists no files is complete as soon as it can be read.
    store.write(PackStore::manifestName, R"({"version":1,"files":{}})");
    EXPECT_TRUE(store.complete());

    Manifest m{3, {{"a.json", QString(64, 'a')}, {"lessons/L.json", QString(64, 'b')}}};
    store.write(PackStore::manifestName, m.toJson());
    EXPECT_EQ(store.manifest(), m);
    EXPECT_FALSE(store.complete());
    // The contents 1 and 2 do not match the 64-character values listed for them, yet the store
    // becomes complete: complete() looks for the listed files and does not compare their contents
    // with the manifest.
    store.write("a.json", "1");
    store.write("lessons/L.json", "2");
    EXPECT_TRUE(store.complete());
    store.remove("a.json");
    EXPECT_FALSE(store.complete());

    // A manifest that cannot be opened with this key, or that has the wrong shape, gives no value
    // rather than an exception.
    EXPECT_FALSE(PackStore(tmp.path(), keyOf(9)).manifest());
    store.write(PackStore::manifestName, R"({"version":1})");
    EXPECT_FALSE(store.manifest());
    store.write(PackStore::manifestName, R"({"version":1,"files":{"a":3}})");
    EXPECT_FALSE(store.manifest());
}

// load returns the stored key when it is 32 bytes long and makes a new one only when the lookup
// says there is none or the length is wrong. Replacing a key after a mere read failure would leave
// files sealed under the old one unreadable, so writeCount and the stored bytes are checked after
// each failed lookup.
TEST(PackKey, MadeOnlyWhenNotFound) {
    using Status = platform::SecretStore::Status;
    const QString service = "app.test.packs";

    platform::MemorySecretStore secrets;
    const auto first = PackKey::load(secrets, service);
    ASSERT_TRUE(first);
    EXPECT_EQ(PackKey::load(secrets, service), first);
    EXPECT_EQ(secrets.writeCount(), 1);
    const QByteArray stored = *secrets.item(service, PackKey::account);

    // A lookup that fails for any other reason keeps the stored key and gives no store.
    for (auto failure : {Status::Unavailable, Status::Failed}) {
        secrets.failReads(failure);
        EXPECT_FALSE(PackKey::load(secrets, service));
        EXPECT_EQ(secrets.item(service, PackKey::account), stored);
    }
    // Lets reads work again; the count is still 1, so the failed lookups wrote nothing.
    secrets.failReads(std::nullopt);
    EXPECT_EQ(secrets.writeCount(), 1);

    // An item of the wrong length is deleted and replaced.
    secrets.write(service, PackKey::account, QByteArray(16, 'x'));
    const auto replaced = PackKey::load(secrets, service);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(secrets.item(service, PackKey::account)->size(), 32);
    EXPECT_EQ(PackKey::load(secrets, service), replaced);

    // When it cannot be deleted, or a new key cannot be stored, there is no key.
    secrets.write(service, PackKey::account, QByteArray(31, 'x'));
    secrets.failRemoves(Status::Failed);
    EXPECT_FALSE(PackKey::load(secrets, service));
    // The undeletable item must stay as it was, not be overwritten by a new key.
    EXPECT_EQ(secrets.item(service, PackKey::account), QByteArray(31, 'x'));

    platform::MemorySecretStore empty;
    empty.failWrites(Status::Unavailable);
    EXPECT_FALSE(PackKey::load(empty, service));
}

// The real Secret Service of the test session: the key survives as 32 binary bytes.
TEST(PackKey, KeptInTheSecretService) {
    testsupport::ensureCoreApp();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run through scripts/run-tests";
    platform::KeychainSecretStore secrets;
    // The random part gives each run its own service name, so the test starts without a key and
    // cannot touch one that is in use.
    const QString service =
        PackKey::service("org.quenwick.test-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const auto first = PackKey::load(secrets, service);
    ASSERT_TRUE(first);
    EXPECT_EQ(PackKey::load(secrets, service), first);
    // Takes the item out again so that it does not stay behind in the keyring.
    EXPECT_EQ(secrets.remove(service, PackKey::account), platform::SecretStore::Status::Ok);
}

} // namespace
