/*
 * Runs the updater against a local release server and a throwaway install, and judges it by the
 * states it reports, the requests the server counts and the files left on disk. A test publishes a
 * package and manifest, builds an updater on them, calls check or install, pumps the event loop
 * until the updater settles and then compares. The fixture shares the served release, the recorded
 * states and the count of terminations, so a test that runs several updaters resets what the
 * previous round left. Later tests add an endless reply, a second user or a second install to see
 * that limits and file permissions hold while a download is under way.
 */
#include "KQProgress/AppUpdater.h"

#include "AccountFixture.h"
#include "support/EndlessReply.h"
#include "support/FileBytes.h"
#include "support/OtherUser.h"
#include "support/ReleaseServer.h"
#include "support/UpdatePackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace kqprogress {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace that
// encloses AppUpdater. Without it a failed comparison would not show the state in readable form.
inline void PrintTo(const AppUpdater::State &s, std::ostream *os) {
    *os << "{kind " << int(s.kind) << ", \"" << s.text.toStdString() << "\", " << s.progress
        << (s.release ? ", release" : "") << "}";
}
} // namespace kqprogress

namespace kqprogress::testing {
namespace {

using State = AppUpdater::State;
using testsupport::PackageMember;
using testsupport::ReleaseServer;
using Reply = ReleaseServer::PackageReply;

// Bytes that do not compress, so that a package is as large as its content.
QByteArray noise(qsizetype size) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7919);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(random() & 0xff);
    return bytes;
}

using testsupport::modeOf;

// A temporary folder every user may write in, as /tmp is (sticky), made TMPDIR while it lives.
class SharedTemporaryFolder {
public:
    // The members are set up first: outer_ is made under the old TMPDIR, and the old value is
    // saved before it is replaced. QTemporaryDir makes its folder 0700, which would keep other
    // users from passing through, hence 0755. The inner folder gets its mode by chmod because the
    // umask would trim the one given to mkdir: under 022, 0777 would become 0755.
    SharedTemporaryFolder()
        : was_(qgetenv("TMPDIR")), wasSet_(qEnvironmentVariableIsSet("TMPDIR")) {
        ::chmod(QFile::encodeName(outer_.path()).constData(), 0755);
        ::mkdir(QFile::encodeName(path()).constData(), 0700);
        ::chmod(QFile::encodeName(path()).constData(), 01777);
        // Done last, so that the variable names a folder which already exists with its final mode.
        qputenv("TMPDIR", QFile::encodeName(path()));
    }
    // A variable that was set but empty differs from one that was not set, so the two are restored
    // differently. The body runs before outer_ is destroyed, so TMPDIR no longer names the folder
    // when it is removed.
    ~SharedTemporaryFolder() {
        if (wasSet_)
            qputenv("TMPDIR", was_);
        else
            qunsetenv("TMPDIR");
    }
    QString path() const { return outer_.filePath("tmp"); }

private:
    QTemporaryDir outer_;
    QByteArray was_;
    bool wasSet_;
};

// The folder `root` and what it holds (links aside) that users other than its owner may write.
QStringList writableByOthers(const QString &root) {
    // The mask 022 picks the write bits of group and others: 0775 & 022 is 020 and is listed, 0755
    // & 022 is 0 and is not. Links are passed over because on Linux their own mode is 0777 and
    // grants nothing.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The iterator does not yield the root itself, so the loop starts with it and then takes the
    // entries; the empty string marks the end.
    for (QString path = root; !path.isEmpty(); path = it.hasNext() ? it.next() : QString())
        if (!QFileInfo(path).isSymLink() && (modeOf(path) & 022) != 0)
            out << path;
    return out;
}

// The downloaded packages lying in `folders`.
QStringList packagesIn(const QStringList &folders) {
    // A folder that does not exist has no entries and adds nothing, so callers may name a download
    // folder before it is made or after it is gone.
    QStringList out;
    for (const QString &folder : folders)
        for (const QString &name :
             QDir(folder).entryList({"Quenwick-*.tar.gz"}, QDir::Files | QDir::Hidden))
            out << folder + "/" + name;
    return out;
}

// GoogleTest makes a new fixture for each test, so nothing carries over between tests. Within one
// test the recorded states, the termination count, the program path and the served release persist
// from one updater to the next.
class AppUpdaterTest : public ::testing::Test {
protected:
    // The application object has to exist before anything that needs an event loop. If the server
    // does not start, the fatal assertion keeps the test body from running.
    void SetUp() override {
        testsupport::ensureCoreApp();
        ASSERT_TRUE(release.start());
    }

    QString downloads() const { return install.home + "/downloads"; }
    QString lockPath() const { return lockDir.filePath("update.lock"); }

    // With the feed of `release` unless told another.
    std::unique_ptr<AppUpdater> updater(const QByteArray &publicKey = {}, const QUrl &feed = {}) {
        // An empty argument falls back to the fixture's key, feed or program, so a test names just
        // what it changes.
        AppUpdater::Options o;
        o.currentVersion = "1.0.0";
        o.manifestURL = feed.isEmpty() ? release.manifestURL() : feed;
        o.session = &nam;
        // Counts the request to quit instead of quitting, so the test process lives on to look at
        // the result.
        o.onTerminate = [this] { ++terminated; };
        o.installer.publicKey = publicKey.isEmpty() ? key.publicKey() : publicKey;
        o.installer.programPath = program.isEmpty() ? install.program : program;
        o.installer.lockPath = lockPath();
        // Kept short so that the case where another update holds the lock fails quickly.
        o.installer.lockWaitMs = 100;
        auto u = std::make_unique<AppUpdater>(o);
        // The updater is its own context object, so the connection ends with it. Each change
        // appends a copy of the state, and updaters of one test append to the same list.
        QObject::connect(u.get(), &AppUpdater::stateChanged, u.get(),
                         [this, p = u.get()] { states.push_back(p->state()); });
        return u;
    }

    // A successful install stays `installing` while the program quits.
    bool settled(const AppUpdater &u) {
        // After a successful install the state remains busy, so the termination count has to end
        // the wait. A count left over from an earlier install would end it at once, which is why
        // tests with several successful installs set it back to 0.
        return testsupport::waitUntil([&] { return !u.state().busy() || terminated > 0; }, 10000);
    }

    // Call it while `release` holds a manifest that decodes: the result is dereferenced at once.
    ReleaseInfo manifest() const {
        return *foundation::json::decodeText<ReleaseInfo>(release.manifest);
    }

    // Holds only after a failed install. A folder 1.1.0, a `previous` link or a `downloads` folder
    // left behind would each fail it, and so would a request to quit.
    void expectUntouched() {
        EXPECT_EQ(install.beside(), QStringList({"1.0.0", "current -> 1.0.0"}));
        EXPECT_EQ(testsupport::readFile(install.root + "/share/quenwick/old.txt"), "old\n");
        EXPECT_FALSE(QFileInfo::exists(downloads()));
        EXPECT_EQ(terminated, 0);
    }

    testsupport::TemporaryInstall install;
    // The lock lives outside the install, so that no update.lock turns up among the entries that
    // expectUntouched compares.
    QTemporaryDir lockDir;
    ReleaseServer release;
    testsupport::ReleaseKey key;
    // Shared by the fixture's updaters. Its `made` hook shows a test each reply before the client
    // reads it; a hook that refers to a test's local objects has to be cleared before they go.
    testsupport::ShowingAccess nam;
    std::vector<State> states;
    int terminated = 0;
    QString program; // empty: the one of `install`
};

// Parts are compared as numbers, so 0.3.10 is newer than 0.3.9, where a text comparison would say
// the opposite. A missing part counts as 0, which makes 1.2 and 1.2.0 equal. The label after the
// dash does not decide: 1.4-rc.1 beats 1.3.9, while 1.3-beta is not newer than 1.3. A malformed
// version on either side gives false, as 1.2.x on the right does for 9.9.9.
TEST(AppUpdaterVersions, IsNewerComparesTheNumbersBeforeTheFirstDash) {
    struct Case {
        const char *a;
        const char *b;
        bool newer;
    } cases[] = {
        {"0.3.10", "0.3.9", true},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.3-beta", "1.3", false},
        {"", "0.0.1", false},
        {"-", "0", false},
        {"2", "1.9.9", true},
        {"1.3+5", "1.0", false},
        {"1.3+5", "1.0.1", false},
        {"1.0.1", "1.0.0", true},
        {"0.9", "1.0", false},
        {"1.4-rc.1", "1.3.9", true},
        // Only dotted whole numbers are versions; anything else is never newer.
        {"-5", "1.2.3", false},
        {"9.9.9\n", "1.2.3", false},
        {" 9.9.9", "1.2.3", false},
        {"1.x.1", "1.0.0", false},
        {"9..9", "1.2.3", false},
        {"9.", "1.2.3", false},
        {"+9", "1.2.3", false},
        {"9.9.9", "1.2.x", false},
        {"99999999999999999999", "1.2.3", false},
        {"1.2.4-../../x", "1.2.3", false},
        {"1.2.4-\n", "1.2.3", false},
        {"1.2.4-", "1.2.3", false},
        {"1.2.4-rc/1", "1.2.3", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(AppUpdater::isNewer(c.a, c.b), c.newer);
    }
    // At most 64 characters, label included.
    const QString longest = "1.2.4-" + QString(58, 'a');
    // The prefix has 6 characters, so 58 more make 64, the longest accepted, and one more makes
    // 65. The numbers are newer in both, so the length alone decides.
    EXPECT_TRUE(AppUpdater::isNewer(longest, "1.2.3"));
    EXPECT_FALSE(AppUpdater::isNewer(longest + "a", "1.2.3"));
}

// Pairs checks the user asked for with silent ones on the same answers. A silent check ends idle
// whatever went wrong or if nothing is newer, and shows a state only for a newer release.
TEST_F(AppUpdaterTest, ChecksSetTheStateSilentOnesOnlyForANewerRelease) {
    struct Case {
        const char *name;
        std::string manifest;
        int status;
        bool silent;
        State expected;
    };
    release.publish("1.1.0", testsupport::makePackage(testsupport::newTree()), key);
    const std::string newer = release.manifest;
    // Just the version differs from the newer manifest, so the version comparison alone leads to
    // the up-to-date state.
    nlohmann::json same = nlohmann::json::parse(newer);
    same["version"] = "1.0.0";
    // Taken while the good manifest is still in place; the cases below replace it with ones that
    // may not decode.
    const ReleaseInfo info = manifest();
    // Starts from the good manifest each time, so a refusal can come only from the version.
    const auto withVersion = [&](const std::string &version) {
        nlohmann::json m = nlohmann::json::parse(newer);
        m["version"] = version;
        return m.dump();
    };
    const Case cases[] = {
        {"newer", newer, 200, false, State::available(info)},
        {"newer, silent", newer, 200, true, State::available(info)},
        {"same version", same.dump(), 200, false, State::upToDate("1.0.0")},
        {"same version, silent", same.dump(), 200, true, State::idle()},
        {"status 503", newer, 503, false,
         State::failed("Không kiểm tra được bản cập nhật (mã 503).")},
        {"status 503, silent", newer, 503, true, State::idle()},
        {"not a manifest", "{\"version\": 2}", 200, false,
         State::failed("Câu trả lời của máy chủ cập nhật không phải là tệp mô tả bản cập nhật.")},
        {"not a manifest, silent", "{}", 200, true, State::idle()},
        {"no package size",
         [&] {
             nlohmann::json m = nlohmann::json::parse(newer);
             m.erase("sizeBytes");
             return m.dump();
         }(),
         200, false,
         State::failed("Cập nhật không thành công: tệp mô tả bản cập nhật không ghi kích thước "
                       "tệp cài đặt (sizeBytes).")},
        {"no package size, silent",
         [&] {
             nlohmann::json m = nlohmann::json::parse(newer);
             m.erase("sizeBytes");
             return m.dump();
         }(),
         200, true, State::idle()},
        {"a version that is not dotted numbers", withVersion("-5"), 200, false,
         State::failed("Câu trả lời của máy chủ cập nhật không phải là tệp mô tả bản cập nhật.")},
        {"a version with a path in its label", withVersion("1.2.4-../../x"), 200, false,
         State::failed("Câu trả lời của máy chủ cập nhật không phải là tệp mô tả bản cập nhật.")},
        {"a version past the length, silent", withVersion("1.2.4-" + std::string(300, 'a')), 200,
         true, State::idle()},
        {"a manifest, a NUL and more", newer + std::string(1, '\0') + "{}", 200, false,
         State::failed("Câu trả lời của máy chủ cập nhật không phải là tệp mô tả bản cập nhật.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto u = updater();
        int checked = 0;
        QObject::connect(u.get(), &AppUpdater::checked, u.get(), [&] { ++checked; });
        release.manifest = c.manifest;
        release.manifestStatus = c.status;
        u->check(c.silent);
        // The state is set before check returns: a check asked for shows as running at once, a
        // silent one leaves the state idle even while its request is out.
        EXPECT_EQ(u->state().kind, c.silent ? State::Kind::idle : State::Kind::checking);
        // Every check ends with `checked`, silent or not, after its state is set.
        ASSERT_TRUE(testsupport::waitUntil([&] { return checked > 0; }));
        // Runs the event loop a little longer, so that a second `checked` signal would be counted
        // by the next line.
        testsupport::settle(50);
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(u->state(), c.expected);
        release.server.clearRequests();
    }

    // Nothing listens on this port, so no HTTP status comes back, and the message differs from the
    // one for a 503. No installer options are needed because only a check is run.
    AppUpdater::Options o;
    o.currentVersion = "1.0.0";
    o.manifestURL = QUrl(QStringLiteral("http://127.0.0.1:%1/linux-release.json").arg(deadPort()));
    o.session = &nam;
    AppUpdater offline(o);
    offline.check(false);
    ASSERT_TRUE(settled(offline));
    EXPECT_EQ(offline.state(), State::failed("Không kết nối được máy chủ cập nhật. Thử lại sau."));
}

// Follows one install from the check to the new copy running, and checks the order of the states,
// the links and folders left, and how the new copy was started.
TEST_F(AppUpdaterTest, InstallSwapsTheTreeStartsTheNewCopyAndTerminatesOnce) {
    // Big enough for several pieces; random bytes do not compress.
    QByteArray big(200 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919 + (i >> 7) * 104729) & 0xff);
    auto members = testsupport::newTree();
    members.push_back({"share/quenwick/big.bin", PackageMember::Type::file, big});
    nlohmann::json m = release.publish("1.1.0", testsupport::makePackage(members), key);
    // The digest matches in upper case with a trailing line break.
    m["sha256"] =
        QString::fromStdString(m["sha256"].get<std::string>()).toUpper().toStdString() + "\n";
    // Only the spelling of the digest changed; the package and its signature are as published.
    release.setManifest(m);

    auto u = updater();
    u->check(false);
    ASSERT_TRUE(settled(*u));
    ASSERT_EQ(u->state().kind, State::Kind::available);
    // Drops the states of the check, so that the list starts with the first state of the install.
    states.clear();
    u->install(*u->state().release);
    // The state changes before install returns, which is what lets the check right after it be
    // seen as coming while busy.
    EXPECT_EQ(u->state(), State::downloading(0, "1.1.0"));
    u->check(false); // busy: ignored
    EXPECT_EQ(u->state(), State::downloading(0, "1.1.0"));
    ASSERT_TRUE(settled(*u));

    // The least there can be is progress 0, one piece that reaches 1, verifying and installing.
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states.front(), State::downloading(0, "1.1.0"));
    double last = 0;
    // Leaves out the first state and the last two. With 6 states it looks at 1, 2 and 3, which
    // must rise strictly, so a repeated progress value fails.
    for (std::size_t i = 1; i + 2 < states.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(states[i].kind, State::Kind::downloading);
        EXPECT_GT(states[i].progress, last);
        last = states[i].progress;
    }
    // The last piece has to land on exactly 1 before verifying begins.
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(states[states.size() - 2], State::verifying("1.1.0"));
    EXPECT_EQ(states.back(), State::installing("1.1.0"));
    EXPECT_EQ(terminated, 1);

    // The old version stays on disk with `previous` naming it, while `current` has moved to the
    // new one.
    EXPECT_EQ(install.beside(),
              QStringList({"1.0.0", "1.1.0", "current -> 1.1.0", "previous -> 1.0.0"}));
    EXPECT_EQ(testsupport::readFile(install.root + "/share/quenwick/new.txt"), "new\n");
    EXPECT_EQ(testsupport::readFile(install.root + "/share/quenwick/big.bin"), big);
    EXPECT_EQ(testsupport::readFile(install.home + "/1.0.0/share/quenwick/old.txt"), "old\n");
    // The new copy is a process of its own and may write its files after the updater has settled,
    // so this waits. The arguments it was started with are read once its version file is there.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return testsupport::readFile(install.root + "/version") == "new\n"; }));
    EXPECT_EQ(testsupport::readFile(install.root + "/ran"), "--after-update\n");
    EXPECT_FALSE(QFileInfo::exists(downloads()));
}

// A package that comes in one piece must still report both ends, 0 and 1, and nothing else. The
// reply without a length shows that progress does not depend on that header.
TEST_F(AppUpdaterTest, ProgressGoesFromZeroToOneForASmallPackageWithOrWithoutALength) {
    std::vector<std::unique_ptr<testsupport::TemporaryInstall>> installs;
    for (const Reply reply : {Reply::withLength, Reply::withoutLength}) {
        SCOPED_TRACE(int(reply));
        // Each case installs into its own tree, kept until the stand-in programs are done.
        installs.push_back(std::make_unique<testsupport::TemporaryInstall>());
        program = installs.back()->program;
        // Left at 1 by the round before, this would make settled return before the second install
        // had done anything.
        terminated = 0;
        release.publish("1.1.0", testsupport::makePackage(testsupport::newTree()), key);
        release.packageReply = reply;
        states.clear();
        auto u = updater();
        u->install(manifest());
        ASSERT_TRUE(settled(*u));
        EXPECT_EQ(u->state(), State::installing("1.1.0"));
        std::vector<double> progress;
        for (const State &s : states)
            if (s.kind == State::Kind::downloading)
                progress.push_back(s.progress);
        EXPECT_EQ(progress, std::vector<double>({0, 1.0}));
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return QFileInfo::exists(installs.back()->root + "/version"); }));
    }
}

// The announced size is a hard limit on the download. A package of more than 4 MiB announced as
// 1000 bytes is requested once and then given up, with or without a length header; a size of 0,
// below 0 or one byte past the cap is refused before any request.
TEST_F(AppUpdaterTest, ADownloadStopsPastTheAnnouncedSize) {
    // Random bytes do not compress: the package is as large as its content.
    QByteArray big(4 * 1024 * 1024, '\0');
    // The index is 64 bits wide on a 64-bit build and has to be: near the end i * 7919 is about
    // 33.2 billion, beyond what 32 bits hold.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919 + (i >> 7) * 104729) & 0xff);
    auto members = testsupport::newTree();
    members.push_back({"share/quenwick/big.bin", PackageMember::Type::file, big});
    const QByteArray package = testsupport::makePackage(members);
    const QString tooLarge = "Cập nhật không thành công: tệp tải về lớn hơn kích thước đã báo.";
    const QString badSize = "Cập nhật không thành công: kích thước tệp cài đặt không hợp lệ.";
    struct Case {
        const char *name;
        std::int64_t sizeBytes;
        Reply reply;
        QString message;
        bool requested;
    } cases[] = {
        {"a longer reply with its length", 1000, Reply::withLength, tooLarge, true},
        {"a longer reply without a length", 1000, Reply::withoutLength, tooLarge, true},
        {"no size", 0, Reply::withLength, badSize, false},
        {"a negative size", -1, Reply::withLength, badSize, false},
        {"a size past the cap", AppUpdater::kMaxPackageBytes + 1, Reply::withLength, badSize,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json m = release.publish("1.1.0", package, key);
        m["sizeBytes"] = c.sizeBytes;
        release.setManifest(m);
        release.packageReply = c.reply;
        // Makes the count below that of this case alone.
        release.server.clearRequests();
        auto u = updater();
        u->install(manifest());
        ASSERT_TRUE(settled(*u));
        EXPECT_EQ(u->state(), State::failed(c.message));
        EXPECT_EQ(release.server.count("/feed/packages/quenwick-1.1.0.tar.gz"),
                  c.requested ? 1 : 0);
        expectUntouched();
    }
}

TEST_F(AppUpdaterTest, AReleaseAsLargeAsABuildWithDebugInfoIsFetched) {
    // The manifest announces the size of such a build (about 274 MB); the package served is
    // smaller, which the announced size allows.
    nlohmann::json m =
        release.publish("1.1.0", testsupport::makePackage(testsupport::newTree()), key);
    // Comes to 300000000 bytes, so this passes only while kMaxPackageBytes is at least that. The
    // cast comes first so that the product is formed in 64 bits.
    m["sizeBytes"] = std::int64_t(300) * 1000 * 1000;
    release.setManifest(m);
    auto u = updater();
    u->install(manifest());
    ASSERT_TRUE(settled(*u));
    EXPECT_EQ(u->state(), State::installing("1.1.0"));
    EXPECT_EQ(release.server.count("/feed/packages/quenwick-1.1.0.tar.gz"), 1);
}

TEST_F(AppUpdaterTest, ThePackageComesOnlyFromTheFeedsHost) {
    const QString port = QString::number(release.server.port());
    const QString path = "/feed/packages/quenwick-1.1.0.tar.gz";
    struct Where {
        QString manifest;
        QString dmg;
        // Empty where the location has to be refused.
        std::optional<QString> resolved;
    } table[] = {
        {"https://releases.example/feed/linux-release.json", "packages/q.tar.gz",
         "https://releases.example/feed/packages/q.tar.gz"},
        {"https://releases.example/feed/linux-release.json", "HTTPS://Releases.Example/q.tar.gz",
         "https://releases.example/q.tar.gz"},
        {"https://releases.example/feed/linux-release.json", "https://releases.example:443/q",
         "https://releases.example:443/q"},
        {"https://releases.example/feed/linux-release.json", "http://releases.example/q", {}},
        {"https://releases.example/feed/linux-release.json", "https://releases.example:8443/q", {}},
        {"https://releases.example/feed/linux-release.json", "https://other.example/q", {}},
        {"https://releases.example/feed/linux-release.json", "//other.example/q", {}},
        {"https://releases.example/feed/linux-release.json", "https://u:pw@releases.example/q", {}},
        {"https://releases.example/feed/linux-release.json", "file:///etc/passwd", {}},
        {"https://releases.example/feed/linux-release.json",
         "data:application/gzip;base64,AA==",
         {}},
        {"https://releases.example/feed/linux-release.json", "ftp://releases.example/q", {}},
        // A test feed on http may name http packages on its own host and port.
        {"http://127.0.0.1:" + port + "/feed/linux-release.json", "packages/q.tar.gz",
         "http://127.0.0.1:" + port + "/feed/packages/q.tar.gz"},
        {"http://127.0.0.1:" + port + "/feed/linux-release.json",
         "http://localhost:" + port + path,
         {}},
        {"http://127.0.0.1:" + port + "/feed/linux-release.json", "http://127.0.0.1:1" + path, {}},
    };
    for (const Where &w : table) {
        SCOPED_TRACE((w.manifest + " + " + w.dmg).toStdString());
        // Resolving a location only needs the feed's address, so no server is asked and the
        // example hosts are never contacted.
        AppUpdater::Options o;
        o.manifestURL = QUrl(w.manifest);
        o.session = &nam;
        const auto got = AppUpdater(o).resolvedURL(w.dmg);
        ASSERT_EQ(got.has_value(), w.resolved.has_value());
        if (got) {
            // The comparison is on the text: scheme and host come out in lower case, while a port
            // that was written out, such as :443, stays.
            EXPECT_EQ(got->toString(), *w.resolved);
        }
    }

    // An install refused its location asks for nothing; a redirect elsewhere is not followed.
    const QByteArray good = testsupport::makePackage(testsupport::newTree());
    for (const QString &dmg : {"file://" + install.dir.filePath("package.tar.gz"),
                               "http://user:pw@127.0.0.1:" + port + path}) {
        SCOPED_TRACE(dmg.toStdString());
        // A valid package really lies at the file location, so the refusal must come from the
        // address and not from a missing file.
        testsupport::writeFile(install.dir.filePath("package.tar.gz"), good);
        nlohmann::json m = release.publish("1.1.0", good, key);
        m["dmg"] = dmg.toStdString();
        release.setManifest(m);
        release.server.clearRequests();
        auto u = updater();
        u->install(manifest());
        ASSERT_TRUE(settled(*u));
        EXPECT_EQ(u->state(),
                  State::failed("Cập nhật không thành công: địa chỉ tệp cài đặt không hợp lệ."));
        EXPECT_EQ(release.server.count(path), 0);
        QFile::remove(install.dir.filePath("package.tar.gz"));
        expectUntouched();
    }
    // Publishing again puts the good location back, so this install gets as far as its one request
    // and fails on the redirect that answers it.
    release.publish("1.1.0", good, key);
    release.packageReply = Reply::redirectElsewhere;
    auto u = updater();
    u->install(manifest());
    ASSERT_TRUE(settled(*u));
    EXPECT_EQ(u->state().kind, State::Kind::failed);
    EXPECT_EQ(release.server.count(path), 1);
    expectUntouched();
}

// Each case spoils one thing in an otherwise good release or install and expects the message for
// just that. The install must then be as before, with no downloads folder left, which also gives
// the next case a fresh start.
TEST_F(AppUpdaterTest, FailedInstallsLeaveTheInstallAndNoPackageBehind) {
    testsupport::ReleaseKey otherKey;
    const QByteArray good = testsupport::makePackage(testsupport::newTree());
    auto climbing = testsupport::newTree();
    climbing.push_back({"../escape.txt", PackageMember::Type::file, "x"});
    auto noProgram = testsupport::newTree();
    // The second member of the tree is the program; the rest of the package stays well formed.
    noProgram.erase(noProgram.begin() + 1);

    // Another copy's update, in flight.
    std::unique_ptr<platformupdate::UpdateLock> held;
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
        // Empty leaves the updater's own test of whether it may write in place.
        std::function<bool(const QString &)> writable = {};
    };
    const Case cases[] = {
        {"tampered package",
         [&] {
             // The digest is computed anew over the changed package, so that check passes and the
             // signature alone has to catch the change.
             nlohmann::json m = release.publish("1.1.0", good, key);
             QByteArray tampered = good;
             tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);
             release.package = tampered;
             m["sha256"] = testsupport::sha256Hex(tampered).toStdString();
             release.setManifest(m);
         },
         "Chữ ký của bản cập nhật không hợp lệ."},
        {"signed by another key", [&] { release.publish("1.1.0", good, otherKey); },
         "Chữ ký của bản cập nhật không hợp lệ."},
        {"digest mismatch",
         [&] {
             // Here the manifest keeps the old digest. The signature no longer fits either, so the
             // expected message also shows that the digest is checked first.
             release.publish("1.1.0", good, key);
             release.package[release.package.size() / 2] =
                 char(release.package[release.package.size() / 2] ^ 1);
         },
         "Tệp tải về không khớp mã kiểm tra SHA-256."},
        {"member climbing out",
         [&] { release.publish("1.1.0", testsupport::makePackage(climbing), key); },
         "Không mở được gói cập nhật tải về."},
        {"no program", [&] { release.publish("1.1.0", testsupport::makePackage(noProgram), key); },
         "Không tìm thấy chương trình trong bản cập nhật."},
        {"package missing",
         [&] {
             release.publish("1.1.0", good, key);
             release.packageReply = Reply::missing;
         },
         "Không tải được tệp cài đặt (mã 404)."},
        {"unresolvable location",
         [&] {
             nlohmann::json m = release.publish("1.1.0", good, key);
             // The bracket of the IPv6 address is never closed, so this does not parse as a URL.
             m["dmg"] = "http://[::1";
             release.setManifest(m);
         },
         "Cập nhật không thành công: địa chỉ tệp cài đặt không hợp lệ."},
        {"not installed",
         [&] {
             release.publish("1.1.0", good, key);
             QFile::remove(install.root + "/share/quenwick/install-tree");
         },
         "Bản đang chạy chưa được cài đặt nên không tự cập nhật được."},
        {"home not writable", [&] { release.publish("1.1.0", good, key); },
         "Không có quyền ghi vào " + QFileInfo(install.home).canonicalFilePath() +
             ". Hãy cài lại từ gói cài đặt.",
         [](const QString &) { return false; }},
        {"another update holds the lock",
         [&] {
             // The test takes the very lock file the updater is told to use and keeps it for the
             // whole install, so the updater's short wait runs out.
             release.publish("1.1.0", good, key);
             held = platformupdate::UpdateLock::take(lockPath(), 0);
         },
         "Một bản Quenwick khác đang cập nhật. Thử lại sau."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what an earlier case may have changed, namely the missing package or the removed
        // marker. This has to come before arrange, which sets up the fault of this case.
        release.packageReply = Reply::withLength;
        testsupport::writeFile(install.root + "/share/quenwick/install-tree", "marker\n");
        c.arrange();
        auto u = updater();
        // The fixture's helper has no parameter for this hook, so the updater it made is replaced,
        // unused, by one with options set by hand.
        if (c.writable) {
            AppUpdater::Options o;
            o.manifestURL = release.manifestURL();
            o.session = &nam;
            o.onTerminate = [this] { ++terminated; };
            o.installer.publicKey = key.publicKey();
            o.installer.programPath = install.program;
            o.installer.writable = c.writable;
            o.installer.lockPath = lockPath();
            u = std::make_unique<AppUpdater>(o);
        }
        u->install(manifest());
        ASSERT_TRUE(settled(*u));
        EXPECT_EQ(u->state(), State::failed(c.message));
        // Releases the lock before the next case; reset does nothing where none was taken.
        held.reset();
        testsupport::writeFile(install.root + "/share/quenwick/install-tree", "marker\n");
        expectUntouched();
    }
}

// The end of the message is the network layer's own wording, so only the fixed beginning is
// compared.
TEST_F(AppUpdaterTest, ATransferCutShortFailsWithTheTransportsWords) {
    release.publish("1.1.0", testsupport::makePackage(testsupport::newTree()), key);
    release.packageReply = Reply::cutShort;
    auto u = updater();
    u->install(manifest());
    ASSERT_TRUE(settled(*u));
    EXPECT_EQ(u->state().kind, State::Kind::failed);
    EXPECT_TRUE(u->state().text.startsWith("Cập nhật không thành công: "))
        << u->state().text.toStdString();
    expectUntouched();
}

// No length is announced here, so the client has to notice by counting what it reads. A silent
// check is cut off just the same, but ends idle instead of with the message.
TEST_F(AppUpdaterTest, AManifestPastItsCapIsCutOffAndSaysSo) {
    // A body of 1 GiB, paced in windows of 1 MiB, so that a client that went on reading would pass
    // the limits below.
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "asked for");
        testsupport::EndlessReply endless(huge, false);
        // Seen before the client's own reader, which takes all there is.
        nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        AppUpdater::Options o;
        o.currentVersion = "1.0.0";
        o.manifestURL = endless.url("/linux-release.json");
        o.session = &nam;
        AppUpdater u(o);
        int checked = 0;
        QObject::connect(&u, &AppUpdater::checked, &u, [&] { ++checked; });
        u.check(silent);
        ASSERT_TRUE(testsupport::waitUntil([&] { return checked > 0; }, 20000));
        EXPECT_EQ(u.state(),
                  silent ? State::idle()
                         : State::failed("Cập nhật không thành công: tệp mô tả bản cập nhật lớn "
                                         "quá mức cho phép."));
        // The hook refers to `endless`, which is gone at the end of this round, so no later reply
        // may reach it.
        nam.made = nullptr;
        EXPECT_EQ(endless.completed(), 0);
        // What is handed over may pass the cap by at most two windows, 2 MiB, to allow for data
        // already on its way when the client stops. The server's own count gets four, as it may
        // have written ahead of the reader.
        EXPECT_LE(endless.handed(), AppUpdater::kMaxManifestBytes + 2 * window);
        EXPECT_LT(endless.written(), AppUpdater::kMaxManifestBytes + 4 * window);
    }
}

// Another user of the machine tries to write a package of their own over the download, while it
// comes and once it is checked, with the learner's umask 000, or 002 and the other user in the
// learner's group. The download lies where they cannot reach it, and only the release's own tree
// is installed and started, none of it writable by others.
TEST_F(AppUpdaterTest, AnotherUserCannotChangeThePackageBeforeItIsUnpacked) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another uid needs root";
    constexpr uid_t kOtherUid = 41234;
    const QByteArray big = noise(200 * 1024); // several pieces
    auto members = testsupport::newTree();
    members.push_back({"share/quenwick/big.bin", PackageMember::Type::file, big});
    const QByteArray package = testsupport::makePackage(members);
    // A complete package whose program reports another word. Had it been unpacked in place of the
    // download, the version file read at the end would give it away.
    auto hostileTree = testsupport::newTree();
    hostileTree[1].content = testsupport::standInProgram("hostile");
    const QByteArray hostile = testsupport::makePackage(hostileTree);
    // The umask decides what a careless file creation would leave open: a file asked for with 0666
    // stays 0666 under 000, and becomes 0664 under 002, which the other user can write through the
    // shared group.
    struct Case {
        const char *name;
        mode_t umask;
        gid_t group;
    } cases[] = {
        {"umask 000, another group", 0, kOtherUid},
        {"umask 002, the learner's group", 002, ::getgid()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SharedTemporaryFolder shared;
        const testsupport::TemporaryInstall at;
        // The prefix is open to others, as many a home folder is.
        ::chmod(QFile::encodeName(at.dir.path()).constData(), 0755);
        program = at.program;
        terminated = 0;
        testsupport::OtherUser other(kOtherUid, c.group);
        // The other user is started before the umask is changed.
        ASSERT_TRUE(other.running());
        // The other user reaches the install's folder and the temporary folder.
        for (const QString &reachable : {at.home + "/reachable", shared.path() + "/reachable"}) {
            testsupport::writeFile(reachable, "x", 0666);
            EXPECT_EQ(other.overwrite(reachable, "y"), 0) << reachable.toStdString();
            EXPECT_EQ(testsupport::readFile(reachable), "y");
            QFile::remove(reachable);
        }

        release.publish("1.1.0", package, key);
        const mode_t umaskWas = ::umask(c.umask);
        // The umask belongs to the whole process, so it is put back at the end of the round, also
        // when a fatal assertion leaves the test early.
        const auto restoreUmask = qScopeGuard([umaskWas] { ::umask(umaskWas); });
        struct Attempt {
            QString path;
            mode_t mode;
            mode_t folderMode;
            int error;
        };
        std::vector<Attempt> attempts;
        // No value means that the installing state was never seen, which differs from an empty
        // list, where nothing was writable.
        std::optional<QStringList> open; // what of the new tree others may write, once staged
        auto u = updater();
        // The slot runs inside the signal, so the updater waits at that state while the other user
        // makes the attempt.
        QObject::connect(u.get(), &AppUpdater::stateChanged, u.get(), [&, p = u.get()] {
            const State &s = p->state();
            if (s.kind == State::Kind::installing)
                open = writableByOthers(at.home + "/1.1.0");
            const bool midway =
                s.kind == State::Kind::downloading && s.progress > 0 && s.progress < 1;
            // Lets through the first state strictly between 0 and 1, and verifying. With progress
            // 0, 0.3, 0.6, 1 and then verifying, the attempts come at 0.3 and at verifying.
            if (!(midway && attempts.empty()) && s.kind != State::Kind::verifying)
                return;
            // Looks in the shared temporary folder too, so that a download placed there would be
            // found and written over instead of going unnoticed.
            for (const QString &path : packagesIn({at.home + "/downloads", shared.path()}))
                attempts.push_back({path, modeOf(path), modeOf(QFileInfo(path).path()),
                                    other.overwrite(path, hostile)});
        });
        u->install(manifest());
        ASSERT_TRUE(settled(*u));
        EXPECT_EQ(u->state(), State::installing("1.1.0"));

        // Found each time, private, and out of the other user's reach.
        ASSERT_EQ(attempts.size(), 2u);
        for (const Attempt &a : attempts) {
            SCOPED_TRACE(a.path.toStdString());
            EXPECT_EQ(QFileInfo(a.path).path(), at.home + "/downloads");
            // Exact modes, whatever the umask: the file is the owner's alone, and so is its
            // folder, which is what stops the other user from reaching it by path.
            EXPECT_EQ(a.mode, 0600u);
            EXPECT_EQ(a.folderMode, 0700u);
            EXPECT_EQ(a.error, EACCES);
        }
        // The program that started, written at once.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !testsupport::readFile(at.root + "/version").isEmpty(); }));
        EXPECT_EQ(testsupport::readFile(at.root + "/version"), "new\n");
        EXPECT_EQ(testsupport::readFile(at.root + "/share/quenwick/big.bin"), big);
        ASSERT_TRUE(open);
        EXPECT_TRUE(open->isEmpty()) << open->join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(at.home + "/downloads"));
    }
}

// Two installs of one user (two prefixes): the other one starts while this one downloads. Its
// start clears what a stopped update of its own left, and touches neither this download nor the
// shared temporary folder.
TEST_F(AppUpdaterTest, AnotherInstallsStartLeavesThisDownloadAlone) {
    SharedTemporaryFolder shared;
    auto members = testsupport::newTree();
    members.push_back({"share/quenwick/big.bin", PackageMember::Type::file, noise(200 * 1024)});
    release.publish("1.1.0", testsupport::makePackage(members), key);
    testsupport::TemporaryInstall other;
    // The same file name is used in three places: this install's downloads, the other install's
    // downloads and the shared temporary folder. Only the folder tells them apart.
    const QString leftover =
        other.home + "/downloads/" + platformupdate::PackageInstaller::downloadName("1.1.0");
    testsupport::writeFile(leftover, "part");
    const QString someones =
        shared.path() + "/" + platformupdate::PackageInstaller::downloadName("1.1.0");
    testsupport::writeFile(someones, "someone's");
    // No lock path is given, so the other install uses its own update.lock, which is why that file
    // appears in its listing below.
    platformupdate::PackageInstaller::Options otherOptions;
    otherOptions.programPath = other.program;

    auto u = updater();
    QStringList downloading;
    // Runs once, at the first state strictly between 0 and 1. The list it fills also serves as the
    // mark that it has run, so it is filled before the repair starts.
    QObject::connect(u.get(), &AppUpdater::stateChanged, u.get(), [&, p = u.get()] {
        const State &s = p->state();
        if (s.kind != State::Kind::downloading || s.progress <= 0 || s.progress >= 1 ||
            !downloading.isEmpty())
            return;
        downloading = packagesIn({downloads()});
        platformupdate::PackageInstaller(otherOptions).repair();
    });
    u->install(manifest());
    ASSERT_TRUE(settled(*u));
    // The download was on disk when the other install started, so the success below means that it
    // survived.
    EXPECT_EQ(downloading.size(), 1);
    EXPECT_EQ(u->state(), State::installing("1.1.0"));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return testsupport::readFile(install.root + "/version") == "new\n"; }));
    // The leftover download went together with its folder, and the other install still points at
    // its old version.
    EXPECT_EQ(other.beside(), QStringList({"1.0.0", "current -> 1.0.0", "update.lock"}));
    EXPECT_EQ(testsupport::readFile(someones), "someone's");
}

// Answers whose headers announce more than their cap end on the headers: the manifest past its
// cap, and the package past the size the manifest gave. The server sends the body only as far
// as the client is handed it, and a little ahead.
TEST_F(AppUpdaterTest, AnswersAnnouncingMoreThanTheirCapEndOnTheHeaders) {
    const qint64 window = 16 * 1024;
    // One byte past the cap tests the boundary, and 300 MiB, 314572800 bytes, a size far from it.
    // The length is announced this time, so the client can stop without reading the body.
    for (const qint64 announced : {AppUpdater::kMaxManifestBytes + 1, qint64(300) << 20}) {
        SCOPED_TRACE(announced);
        testsupport::EndlessReply endless(announced, true);
        nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        AppUpdater::Options o;
        o.currentVersion = "1.0.0";
        o.manifestURL = endless.url("/feed/linux-release.json");
        o.session = &nam;
        AppUpdater u(o);
        int checked = 0;
        QObject::connect(&u, &AppUpdater::checked, &u, [&] { ++checked; });
        u.check(false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return checked > 0; }, 20000));
        EXPECT_EQ(u.state(), State::failed("Cập nhật không thành công: tệp mô tả bản cập nhật lớn "
                                           "quá mức cho phép."));
        nam.made = nullptr;
        // Not one byte of the body reached the client, and the server wrote no more than the 16
        // KiB it may send ahead.
        EXPECT_EQ(endless.handed(), 0);
        EXPECT_LE(endless.written(), window);
    }
    // The size given below is 4096, so 4097 is the smallest length that has to be refused.
    for (const qint64 announced : {qint64(4097), qint64(300) << 20}) {
        SCOPED_TRACE(announced);
        testsupport::EndlessReply endless(announced, true);
        nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        release.publish("1.1.0", testsupport::makePackage(testsupport::newTree()), key);
        // The published release only supplies a manifest that decodes. install takes its size from
        // the value it is passed, so changing the copy is enough.
        ReleaseInfo info = manifest();
        info.sizeBytes = 4096;
        // The feed is set to the endless server because the package has to come from the feed's
        // own host; the location in the manifest is resolved against it.
        auto u = updater({}, endless.url("/feed/linux-release.json"));
        u->install(info);
        ASSERT_TRUE(settled(*u));
        EXPECT_EQ(
            u->state(),
            State::failed("Cập nhật không thành công: tệp tải về lớn hơn kích thước đã báo."));
        nam.made = nullptr;
        EXPECT_EQ(endless.handed(), 0);
        EXPECT_LE(endless.written(), window);
        expectUntouched();
    }
}

} // namespace
} // namespace kqprogress::testing
