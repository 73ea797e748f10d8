/*
 * Runs CatalogClient against a local HTTP server and checks both what it asks for and what ends up
 * in a PackStore under a temporary folder. The fixture joins the parts: ContentServer sets the
 * answers of the TestServer, client() points a client at it, and the tests compare the server's
 * request log with the store's contents. Store and log last for a whole test, so a later step
 * starts from what earlier calls left, and the log is cleared where only the next calls are to be
 * counted. The two tests outside the fixture cover the base-address setting and the hex digest.
 */
#include "KQContent/CatalogClient.h"
#include "KQContent/ContentError.h"
#include "KQContent/ContentSettings.h"
#include "KQContent/PackStore.h"
#include "support/ContentServer.h"
#include "support/EndlessReply.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kqcontent;
using testsupport::await;

namespace {

// Passed to refresh as the choice of eager files: a name it accepts is downloaded at once, while a
// name under lessons/ waits for ensure or fetch.
bool notLesson(const QString &name) {
    return !name.startsWith(QLatin1String("lessons/"));
}

class CatalogClientTest : public ::testing::Test {
protected:
    // Four files are on offer at first, two eager and two lazy by notLesson, and the token is
    // demanded until a test calls requireToken again. If the server does not start, the fatal
    // failure here makes googletest skip the test body.
    void SetUp() override {
        testsupport::ensureCoreApp();
        ASSERT_TRUE(server.start());
        content.requireToken("t0k");
        content.putFile("catalog.json", R"({"version":1})");
        content.putFile("extra/notes.txt", "notes");
        content.putFile("lessons/L1.json", "lesson one");
        content.putFile("lessons/L2.json", "lesson two");
    }

    // The client reaches the local server through the base-address setting.
    CatalogClient client(std::optional<QString> token = QString("t0k")) {
        // An ini file in the temporary folder keeps the test away from the user's own settings.
        QSettings settings(tmp.filePath("settings.ini"), QSettings::IniFormat);
        settings.setValue(ContentSettings::baseKey, content.base().toString());
        // Each call gives a new client, so only the store can carry anything from one refresh to
        // the next. The temporary lives to the end of the full expression, which is why await has
        // to wrap the call in that same expression.
        return CatalogClient(ContentSettings::base(settings), &nam, token);
    }

    // Cuts the common prefix off by its length alone, so "/api/app/file/new.txt" becomes
    // "file/new.txt"; the order is that of the server's log.
    QStringList requestedPaths() const {
        QStringList paths;
        for (const auto &r : server.requests())
            paths.append(r.path.mid(QString("/api/app/").size()));
        return paths;
    }

    static SymmetricKey key() {
        SymmetricKey k{};
        k.fill(3);
        return k;
    }

    // Turns an expected throw into a value whose kind can be compared. An exception of an
    // unrelated type passes through and fails the test.
    template <typename F> ContentError errorOf(F &&op) {
        try {
            op();
        } catch (const ContentError &e) {
            return e;
        }
        // Reached only when op returned normally. The error returned below just gives the caller a
        // value, and its Http kind could even match what the caller expects, so the recorded
        // failure is what counts.
        ADD_FAILURE() << "no error";
        return ContentError(ContentError::Kind::Http, "none");
    }

    // Members are built in this order: tmp comes first because content and store take paths inside
    // it, and server comes before content, which is built on it. Destruction runs the other way,
    // so the folder is removed last.
    QTemporaryDir tmp;
    testsupport::TestServer server;
    testsupport::ContentServer content{server, tmp.filePath("server")};
    // Its made hook hands a test the reply belonging to a client's request; only the cut-off test
    // sets it.
    testsupport::ShowingAccess nam;
    PackStore store{tmp.filePath("packs"), key()};
};

// With an empty store both eager files count as missing. They are fetched after the manifest and
// in name order, and refresh returns the names it downloaded.
TEST_F(CatalogClientTest, FirstRefreshDownloadsEagerFilesWithTheToken) {
    const auto names = await(client().refresh(store, notLesson));
    EXPECT_EQ(names, (QStringList{"catalog.json", "extra/notes.txt"}));
    EXPECT_EQ(requestedPaths(),
              (QStringList{"manifest", "file/catalog.json", "file/extra/notes.txt"}));
    // The manifest request must carry the token as well, not just the file requests.
    for (const auto &r : server.requests()) {
        EXPECT_EQ(r.header("authorization"), "Bearer t0k") << r.path.toStdString();
        EXPECT_EQ(r.method, "GET");
    }
    EXPECT_EQ(store.read("extra/notes.txt"), QByteArray("notes"));
    EXPECT_FALSE(store.has("lessons/L1.json"));
    const auto local = store.manifest();
    ASSERT_TRUE(local);
    // The stored manifest lists the lazy files too, with their digests; ensure relies on this
    // later to know what it may fetch.
    EXPECT_EQ(local->files.size(), 4u);
    EXPECT_EQ(local->files.at("lessons/L2.json"), content.sha256Hex("lesson two"));
    // Not complete, since the two lessons are listed but not stored.
    EXPECT_FALSE(store.complete());
    // The manifest must not be older than the files it vouches for. Equal times are accepted
    // because both writes can fall within one tick of the file clock.
    EXPECT_GE(QFileInfo(store.sealedPath("manifest.json")).lastModified(),
              QFileInfo(store.sealedPath("extra/notes.txt")).lastModified());
}

TEST_F(CatalogClientTest, FailedRefreshKeepsTheOldManifestAndEarlierFiles) {
    // catalog.json sorts before extra/notes.txt, so one file is already stored when the 500
    // arrives.
    content.answerStatus("file/extra/notes.txt", 500);
    try {
        await(client().refresh(store, notLesson));
        ADD_FAILURE() << "refresh succeeded";
    } catch (const PackError &e) {
        // For a failed request the error holds the HTTP status and the request path, here with its
        // "file/" part.
        EXPECT_EQ(e, PackError(500, "file/extra/notes.txt"));
    }
    EXPECT_TRUE(store.has("catalog.json"));
    EXPECT_FALSE(store.manifest()); // the manifest is written last, so not at all here

    // Without a local manifest every file counts as out of date again.
    content.clearOverrides();
    EXPECT_EQ(await(client().refresh(store, notLesson)),
              (QStringList{"catalog.json", "extra/notes.txt"}));
    EXPECT_TRUE(store.manifest());
}

// Equal versions end the refresh right after the manifest, without a look at whether the listed
// files are still there. Removing catalog.json between the two calls brings this out.
TEST_F(CatalogClientTest, SameVersionCostsOneRequest) {
    await(client().refresh(store, notLesson));
    store.remove("catalog.json");
    server.clearRequests();
    EXPECT_TRUE(await(client().refresh(store, notLesson)).isEmpty());
    EXPECT_EQ(requestedPaths(), QStringList{"manifest"});
    EXPECT_FALSE(store.has("catalog.json")); // comes back only with a new version
}

TEST_F(CatalogClientTest, NewVersionUpdatesOnlyWhatChanged) {
    await(client().refresh(store, notLesson));
    // The lessons have to be stored before the version changes, so that the later refresh meets
    // one stale and one unchanged lazy copy.
    await(client().ensure("lessons/L1.json", store));
    await(client().ensure("lessons/L2.json", store));
    ASSERT_TRUE(store.has("lessons/L1.json"));

    store.write("local-only.txt", "never listed"); // not the refresh's to remove
    content.putFile("keep.txt", "unchanged");
    content.setVersion(2);
    // This refresh puts keep.txt and its digest into the local manifest; the next one then finds
    // the digest equal and only the stored copy gone.
    await(client().refresh(store, notLesson));
    store.remove("keep.txt"); // same digest at the next version, but no sealed copy

    content.setVersion(3);
    content.putFile("catalog.json", R"({"version":3})");
    content.putFile("lessons/L1.json", "lesson one, revised");
    content.removeFile("extra/notes.txt");
    content.putFile("new.txt", "new");
    server.clearRequests();

    // catalog.json has a new digest, keep.txt has lost its copy and new.txt is new. The revised
    // lesson is missing from the list because notLesson rejects it.
    EXPECT_EQ(await(client().refresh(store, notLesson)),
              (QStringList{"catalog.json", "keep.txt", "new.txt"}));
    EXPECT_EQ(requestedPaths(),
              (QStringList{"manifest", "file/catalog.json", "file/keep.txt", "file/new.txt"}));
    EXPECT_EQ(store.read("local-only.txt"), QByteArray("never listed"));
    EXPECT_FALSE(store.has("lessons/L1.json")); // stale lazy copy removed, not fetched
    EXPECT_TRUE(store.has("lessons/L2.json"));  // unchanged
    EXPECT_FALSE(store.has("extra/notes.txt")); // dropped by the server
    EXPECT_EQ(store.manifest()->version, 3);

    server.clearRequests();
    // Three calls cost one request: the first downloads the revised lesson, the second finds it
    // stored, and the third returns without a request or an error because the manifest does not
    // list the name.
    await(client().ensure("lessons/L1.json", store));
    await(client().ensure("lessons/L1.json", store));
    await(client().ensure("lessons/unlisted.json", store));
    EXPECT_EQ(requestedPaths(), QStringList{"file/lessons/L1.json"});
    EXPECT_EQ(store.read("lessons/L1.json"), QByteArray("lesson one, revised"));
}

TEST_F(CatalogClientTest, DigestMismatchIsNeverSealed) {
    // Only the body changes here; the manifest still gives the digest of the file set up in SetUp,
    // so the two disagree.
    content.serveBody("file/catalog.json", "tampered");
    try {
        await(client().refresh(store, notLesson));
        ADD_FAILURE() << "refresh succeeded";
    } catch (const PackError &e) {
        // Status 0 sets a digest mismatch apart from an HTTP failure, and the path is the name in
        // the store, without "file/".
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(e.path(), "catalog.json");
    }
    EXPECT_FALSE(store.has("catalog.json"));
    EXPECT_FALSE(store.manifest());

    // fetch goes by the digest its caller gives. Sixty-four letters have the length of a SHA-256
    // in hex, but they are not the digest of "lesson one".
    const auto err =
        errorOf([&] { await(client().fetch("lessons/L1.json", QString(64, 'A'), store)); });
    EXPECT_EQ(err.kind(), ContentError::Kind::Http);
    EXPECT_FALSE(store.has("lessons/L1.json"));
}

// A name that would leave the store's folder has to be caught before it becomes part of a request
// or a file path. The manifests are written by hand to bring such names in.
TEST_F(CatalogClientTest, UnsafeNamesAreRefusedWithoutARequest) {
    const QString digest = content.sha256Hex("x");
    content.serveBody("manifest",
                      QString(R"({"version":7,"files":{"../evil.json":"%1","ok.json":"%1"}})")
                          .arg(digest)
                          .toUtf8());
    // One bad eager name fails the whole refresh, although ok.json beside it is in order.
    EXPECT_EQ(errorOf([&] { await(client().refresh(store, notLesson)); }).kind(),
              ContentError::Kind::InvalidNameWrite);

    // A lazy unsafe name is left alone by the refresh, and refused by ensure.
    content.putFile("ok.json", "x");
    content.serveBody(
        "manifest",
        QString(R"({"version":8,"files":{"lessons/../../evil.json":"%1","ok.json":"%1"}})")
            .arg(digest)
            .toUtf8());
    EXPECT_EQ(await(client().refresh(store, notLesson)), QStringList{"ok.json"});
    EXPECT_EQ(errorOf([&] { await(client().ensure("lessons/../../evil.json", store)); }).kind(),
              ContentError::Kind::InvalidNameWrite);
    EXPECT_EQ(errorOf([&] { await(client().fetch("/etc/passwd", digest, store)); }).kind(),
              ContentError::Kind::InvalidNameWrite);
    EXPECT_EQ(errorOf([&] { await(client().media("../up", store)); }).kind(),
              ContentError::Kind::InvalidNameWrite);
    // The log was never cleared, so this covers all the calls above.
    for (const auto &r : server.requests())
        EXPECT_FALSE(r.path.contains("evil") || r.path.contains("passwd") || r.path.contains("up"))
            << r.path.toStdString();
    // The store lies in tmp/packs, so "../evil.json" would have been sealed directly in tmp.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("evil.json.enc")));
}

// The bundle's files land under media/, and a marker at media/done/ followed by the id records
// that the work is finished. The second call finds the marker and sends nothing.
TEST_F(CatalogClientTest, MediaBundleIsUnpackedOnce) {
    content.putMedia("m1", {{"img/a.heic", "AAA"}, {"voice/b.m4a", "BB"}});
    await(client().media("m1", store));
    EXPECT_EQ(store.read("media/img/a.heic"), QByteArray("AAA"));
    EXPECT_EQ(store.read("media/voice/b.m4a"), QByteArray("BB"));
    // The marker has no content; its presence is the whole message.
    EXPECT_EQ(store.read("media/done/m1"), QByteArray());
    server.clearRequests();
    await(client().media("m1", store));
    EXPECT_TRUE(server.requests().empty());
}

// Not found counts as a final answer: the marker is written although nothing was unpacked, so a
// bundle that appears afterwards is not asked for.
TEST_F(CatalogClientTest, MediaNotFoundWritesTheNoBundleMarker) {
    await(client().media("none", store));
    EXPECT_TRUE(store.has(CatalogClient::mediaMarker("none")));
    content.putMedia("none", {{"late.heic", "L"}});
    server.clearRequests();
    await(client().media("none", store));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(store.has("media/late.heic"));
}

// A marker would stop later calls from asking again, so none may be left by an HTTP error, a
// damaged bundle or a bad name inside a bundle.
TEST_F(CatalogClientTest, MediaFailuresLeaveNoMarker) {
    content.answerStatus("media/m2.bin", 500);
    try {
        await(client().media("m2", store));
        ADD_FAILURE() << "media succeeded";
    } catch (const PackError &e) {
        EXPECT_EQ(e, PackError(500, "media/m2.bin"));
    }
    EXPECT_FALSE(store.has(CatalogClient::mediaMarker("m2")));

    content.clearOverrides();
    // The length is given because the literal holds zero bytes; without it QByteArray would stop
    // at the first one. Four leading bytes and eight characters make 12.
    content.serveBody("media/m2.bin", QByteArray("\0\0\0\x09{\"a\":[0,", 12));
    EXPECT_EQ(errorOf([&] { await(client().media("m2", store)); }).kind(),
              ContentError::Kind::CorruptFile);
    EXPECT_FALSE(store.has(CatalogClient::mediaMarker("m2")));

    content.clearOverrides();
    // The bad name comes after a good one, so an error part way through the bundle must also leave
    // the marker unwritten.
    content.putMedia("m2", {{"ok.heic", "1"}, {"../../bad.heic", "2"}});
    EXPECT_EQ(errorOf([&] { await(client().media("m2", store)); }).kind(),
              ContentError::Kind::InvalidNameWrite);
    EXPECT_FALSE(store.has(CatalogClient::mediaMarker("m2")));
}

TEST_F(CatalogClientTest, MediaIdIsOnePercentEncodedSegment) {
    // No such bundle is served, so the call ends in the not-found case and writes a marker.
    await(client().media("a b/c?d", store));
    ASSERT_EQ(server.requests().size(), 1u);
    // The space becomes %20, the slash %2F and the question mark %3F. Left as they were, the slash
    // would begin a new path segment and the question mark a query.
    EXPECT_EQ(server.requests()[0].rawPath, "/api/app/media/a%20b%2Fc%3Fd.bin");
    EXPECT_TRUE(store.has(CatalogClient::mediaMarker("a b/c?d")));
}

TEST_F(CatalogClientTest, TokenHeaderAndAnswers) {
    // Lifts the token demand so that the requests below are answered whatever header they carry.
    content.requireToken(std::nullopt);
    await(client(QString("")).get("manifest"));
    // An empty token still produces the header, unlike a missing one. Only its start is compared,
    // as nothing of substance follows the word.
    EXPECT_TRUE(server.requests().back().header("authorization").startsWith("Bearer"));
    await(client(std::nullopt).get("manifest"));
    EXPECT_FALSE(server.requests().back().hasHeader("authorization"));
    // A token that could split the header is not sent.
    await(client(QString("t0k\r\nx-injected: 1")).get("manifest"));
    EXPECT_FALSE(server.requests().back().hasHeader("authorization"));
    EXPECT_FALSE(server.requests().back().hasHeader("x-injected"));

    content.requireToken("t0k");
    try {
        await(client(QString("wrong")).refresh(store, notLesson));
        ADD_FAILURE() << "refresh succeeded";
    } catch (const PackError &e) {
        EXPECT_EQ(e, PackError(401, "manifest"));
    }
    // The version is a string here, and it is refused instead of being converted.
    content.serveBody("manifest", R"({"version":"1","files":{}})");
    EXPECT_EQ(errorOf([&] { await(client().refresh(store, notLesson)); }).kind(),
              ContentError::Kind::Decode);
    // Neither the 401 nor the unreadable manifest got as far as a write, so the store's folder was
    // never created.
    EXPECT_FALSE(QFileInfo::exists(store.dir()));
}

TEST_F(CatalogClientTest, OversizedAnswersAreAbandoned) {
    content.putFile("big.bin", QByteArray(4096, 'b'));
    // A named client this time, because the limit set on it has to hold for several refreshes.
    auto limited = client();
    limited.setMaxBodyBytes(1024);
    EXPECT_EQ(errorOf([&] { await(limited.refresh(store, notLesson)); }).kind(),
              ContentError::Kind::TooLarge);
    EXPECT_FALSE(store.has("big.bin"));

    // Without an announced length the limit applies while reading.
    content.serveChunked("file/big.bin", 100);
    EXPECT_EQ(errorOf([&] { await(limited.refresh(store, notLesson)); }).kind(),
              ContentError::Kind::TooLarge);
    EXPECT_FALSE(store.has("big.bin"));
    // The limit is inclusive: a body of exactly 4096 bytes passes. All three eager files come
    // down, since the failed refreshes left no manifest.
    limited.setMaxBodyBytes(4096);
    EXPECT_EQ(await(limited.refresh(store, notLesson)).size(), 3);
    EXPECT_EQ(store.read("big.bin"), QByteArray(4096, 'b'));
}

// The manifest has a cap of its own, far below that of content files; either is cut off while it
// comes.
TEST_F(CatalogClientTest, AnswersPastTheirCapAreCutOffWhileTheyCome) {
    // The server offers 1 GiB and is paced in steps of 1 MiB, so a client that read to the end
    // would stand out clearly in the counts below.
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    struct Case {
        const char *path;
        qint64 cap;
    } cases[] = {{"manifest", CatalogClient::kMaxManifestBytes}, {"file/big.bin", 2 << 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::EndlessReply endless(huge, false);
        // Seen before the client's own reader, which takes all there is.
        nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        CatalogClient direct(endless.url("/api/app"), &nam, std::nullopt);
        // This limit governs content files only; the manifest case has to stop at
        // kMaxManifestBytes instead.
        direct.setMaxBodyBytes(2 << 20);
        EXPECT_EQ(errorOf([&] { await(direct.get(c.path)); }).kind(), ContentError::Kind::TooLarge);
        // The hook refers to endless, which ends with this round of the loop, so it must be
        // cleared before then.
        nam.made = nullptr;
        EXPECT_EQ(endless.completed(), 0);
        // The slack allows for data already on its way when the client gives up. For the 2 MiB
        // file at most 4 MiB may be handed over and less than 6 MiB written.
        EXPECT_LE(endless.handed(), c.cap + 2 * window);
        EXPECT_LT(endless.written(), c.cap + 4 * window);
    }
}

// Starting a server and destroying it at the end of the block yields a port on which nothing
// listens any more, so the connection fails before any HTTP status exists.
TEST_F(CatalogClientTest, TransportFailure) {
    quint16 closedPort = 0;
    {
        testsupport::TestServer gone;
        ASSERT_TRUE(gone.start());
        closedPort = gone.port();
    }
    CatalogClient offline(QUrl(QString("http://127.0.0.1:%1/api/app").arg(closedPort)), &nam,
                          std::nullopt);
    EXPECT_EQ(errorOf([&] { await(offline.get("manifest")); }).kind(),
              ContentError::Kind::Transport);
}

TEST(ContentSettingsTest, BaseFallsBackToTheDefault) {
    QTemporaryDir tmp;
    QSettings settings(tmp.filePath("s.ini"), QSettings::IniFormat);
    EXPECT_EQ(ContentSettings::base(settings), QUrl(ContentSettings::defaultBase));
    // These values lack an http or https scheme, or, like the last one, a host. Each gives the
    // default address instead of an error.
    for (const char *bad : {"not a url", "file:///etc", "ftp://host/x", "https://"}) {
        settings.setValue(ContentSettings::baseKey, bad);
        EXPECT_EQ(ContentSettings::base(settings), QUrl(ContentSettings::defaultBase)) << bad;
    }
    settings.setValue(ContentSettings::baseKey, "http://127.0.0.1:8080/api/app");
    EXPECT_EQ(ContentSettings::base(settings), QUrl("http://127.0.0.1:8080/api/app"));
}

// The well-known SHA-256 test value for "abc"; comparing the whole string also fixes the lower
// case.
TEST(CatalogClientHex, LowerCaseSha256) {
    EXPECT_EQ(CatalogClient::hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
