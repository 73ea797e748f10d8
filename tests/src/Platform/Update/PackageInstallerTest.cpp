#include "Platform/Update/PackageInstaller.h"
#include "Platform/Update/PackageArchive.h"
#include "Platform/Update/ReleaseSignature.h"

#include "support/EventLoop.h"
#include "support/UpdatePackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platformupdate;
using testsupport::PackageMember;
using Type = PackageMember::Type;

namespace {

using Install = testsupport::TemporaryInstall;
using testsupport::readFile;

std::vector<PackageMember> goodTree() {
    return testsupport::newTree();
}

} // namespace

TEST(ReleaseSignature, OnlyTheMakersSignatureOverVersionAndDigestPasses) {
    testsupport::ReleaseKey key;
    testsupport::ReleaseKey other;
    const QString digest = testsupport::sha256Hex("package");
    const QString good = key.sign("1.2.0\n" + digest.toUtf8());
    EXPECT_TRUE(releaseSignatureValid(key.publicKey(), "1.2.0", digest, good));
    // The digest is compared in lower case without surrounding white space.
    EXPECT_TRUE(releaseSignatureValid(key.publicKey(), "1.2.0", digest.toUpper() + "\n", good));

    struct Case {
        const char *name;
        QByteArray publicKey;
        QString version;
        QString digest;
        QString signature;
    } cases[] = {
        {"another key", other.publicKey(), "1.2.0", digest, good},
        {"another version", key.publicKey(), "1.3.0", digest, good},
        {"another digest", key.publicKey(), "1.2.0", testsupport::sha256Hex("other"), good},
        {"signature of other text", key.publicKey(), "1.2.0", digest, key.sign("1.2.0")},
        {"not base64", key.publicKey(), "1.2.0", digest, "***"},
        {"empty signature", key.publicKey(), "1.2.0", digest, ""},
        {"short key", key.publicKey().left(16), "1.2.0", digest, good},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(releaseSignatureValid(c.publicKey, c.version, c.digest, c.signature));
    }
    EXPECT_EQ(builtInReleaseKey().size(), 32);
}

TEST(PackageArchive, UnpacksFilesLinksAndModesWithoutSpecialBits) {
    QTemporaryDir dir;
    Install install;
    auto members = goodTree();
    members.push_back({"./share/./quenwick//alias.txt", Type::symlink, {}, "new.txt"});
    members.push_back({"share/quenwick/copy.txt", Type::hardlink, {}, "share/quenwick/new.txt"});
    members.push_back({"bin/setuid", Type::file, "x", {}, 04755});
    // A chain of links each of which stays inside, as shared libraries have them.
    members.push_back({"lib/libq.so.1.2", Type::file, "lib"});
    members.push_back({"lib/libq.so", Type::symlink, {}, "libq.so.1"});
    members.push_back({"lib/libq.so.1", Type::symlink, {}, "./libq.so.1.2"});
    members.push_back({"lib/up", Type::symlink, {}, "../share/quenwick/new.txt"});
    ASSERT_TRUE(unpackPackage(install.package(testsupport::makePackage(members)), dir.path()));
    EXPECT_EQ(readFile(dir.filePath("lib/libq.so")), "lib");
    EXPECT_EQ(readFile(dir.filePath("lib/up")), "new\n");
    EXPECT_EQ(readFile(dir.filePath("share/quenwick/new.txt")), "new\n");
    EXPECT_EQ(readFile(dir.filePath("share/quenwick/alias.txt")), "new\n");
    EXPECT_TRUE(QFileInfo(dir.filePath("share/quenwick/alias.txt")).isSymLink());
    EXPECT_EQ(readFile(dir.filePath("share/quenwick/copy.txt")), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("bin/setuid")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_TRUE(QFileInfo(dir.filePath("bin/quenwick")).isExecutable());
}

TEST(PackageArchive, RefusesMembersThatLeaveTheStageOrAreNotPlainFiles) {
    Install install;
    struct Case {
        const char *name;
        std::vector<PackageMember> extra;
        UnpackError::Kind kind = UnpackError::Kind::unsafe;
    } cases[] = {
        {"climbing path", {{"../escape.txt", Type::file, "x"}}},
        {"climbing inside a path", {{"bin/../../escape.txt", Type::file, "x"}}},
        {"absolute path", {{"/tmp/quenwick-escape.txt", Type::file, "x"}}},
        {"absolute link", {{"bin/etc", Type::symlink, {}, "/etc"}}},
        {"link climbing out", {{"bin/up", Type::symlink, {}, "../../.."}}},
        {"write through a link",
         {{"bin/here", Type::symlink, {}, "."}, {"bin/here/x.txt", Type::file, "x"}}},
        {"chain of links leading out",
         {{"sub", Type::dir, {}, {}, 0755},
          {"sub/b", Type::symlink, {}, ".."},
          {"g", Type::symlink, {}, "sub/b/.."}}},
        // Lexically inside, but "d/e/l" is "d", so the target is two folders above the stage.
        {"link through a link to a missing target",
         {{"d/e/l", Type::symlink, {}, ".."}, {"m", Type::symlink, {}, "d/e/l/../../../X"}}},
        {"link through a link made after it",
         {{"m", Type::symlink, {}, "d/e/l/../../../X"}, {"d/e/l", Type::symlink, {}, ".."}}},
        {"link through a link that stays inside",
         {{"bin/lib", Type::symlink, {}, "../share"},
          {"x", Type::symlink, {}, "bin/lib/quenwick"}}},
        {"link to itself", {{"bin/self", Type::symlink, {}, "self/.."}}},
        {"hardlink to outside", {{"bin/passwd", Type::hardlink, {}, "../../etc/passwd"}}},
        {"device", {{"bin/null", Type::device}}},
        {"pipe", {{"bin/pipe", Type::fifo}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outer;
        const QString stage = outer.filePath("stage");
        QDir().mkpath(stage);
        auto members = goodTree();
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        const auto result =
            unpackPackage(install.package(testsupport::makePackage(members)), stage);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_FALSE(QFileInfo::exists(outer.filePath("escape.txt")));
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/quenwick-escape.txt"));

    QTemporaryDir outer;
    const auto garbage = unpackPackage(install.package("not a package"), outer.path());
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().kind, UnpackError::Kind::unreadable);
    QByteArray whole = testsupport::makePackage(goodTree());
    const auto cut = unpackPackage(install.package(whole.left(whole.size() / 2)), outer.path());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, UnpackError::Kind::unreadable);
}

TEST(PackageArchive, StopsAtTheCapsOnBytesAndMembers) {
    Install install;
    const QByteArray kib(1024, 'x');
    struct Case {
        const char *name;
        std::vector<PackageMember> extra;
        UnpackLimits limits;
    } cases[] = {
        {"one large member", {{"big", Type::file, kib + kib}}, {2000, 100}},
        {"many members adding up",
         {{"a", Type::file, kib}, {"b", Type::file, kib}, {"c", Type::file, kib}},
         {2500, 100}},
        {"hard links copying one member",
         {{"a", Type::file, kib}, {"b", Type::hardlink, {}, "a"}, {"c", Type::hardlink, {}, "a"}},
         {2500, 100}},
        {"too many members",
         {{"d1", Type::dir, {}, {}, 0755}, {"d2", Type::dir, {}, {}, 0755}},
         {1 << 20, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir stage;
        auto members = goodTree();
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        const QString package = install.package(testsupport::makePackage(members));
        const auto result = unpackPackage(package, stage.path(), c.limits);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, UnpackError::Kind::tooLarge);
        // Within the caps the same package unpacks.
        QTemporaryDir roomy;
        EXPECT_TRUE(unpackPackage(package, roomy.path(), {1 << 20, 100}));
    }
}

TEST(PackageArchive, ThePlainCapsTakeAReleaseWithItsDebugInfo) {
    // A build with debug info unpacks to about 274 MB; the member is sparse, so the test writes
    // little.
    Install install;
    const qint64 unpacked = qint64(700) * 1024 * 1024;
    auto members = goodTree();
    members.push_back({"lib/quenwick.debug", Type::file, "end\n", {}, 0644, unpacked - 4});
    const QString package = install.package(testsupport::makePackage(members));
    QTemporaryDir stage;
    const auto result = unpackPackage(package, stage.path());
    ASSERT_TRUE(result) << result.error().detail.toStdString();
    QFile big(stage.filePath("lib/quenwick.debug"));
    EXPECT_EQ(big.size(), unpacked);
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    ASSERT_TRUE(big.seek(unpacked - 4));
    EXPECT_EQ(big.readAll(), "end\n");
}

TEST(PackageInstaller, FindsTheInstallByItsMarkerAndNeedsAWritableParent) {
    Install install;
    PackageInstaller::Options options;
    options.programPath = install.program;
    auto tree = PackageInstaller(options).locate();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->root, QFileInfo(install.root).canonicalFilePath());
    EXPECT_EQ(tree->program, "bin/quenwick");

    options.writable = [](const QString &) { return false; };
    tree = PackageInstaller(options).locate();
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().kind, InstallError::Kind::notWritable);
    EXPECT_EQ(tree.error().detail, QFileInfo(install.dir.path()).canonicalFilePath());

    // A build tree: no marker.
    QFile::remove(install.root + QLatin1Char('/') + QString::fromLatin1(kInstallMarker));
    options.writable = {};
    tree = PackageInstaller(options).locate();
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().kind, InstallError::Kind::notInstalled);
}

TEST(PackageInstaller, StagingWithoutTheProgramLeavesNothing) {
    Install install;
    PackageInstaller::Options options;
    options.programPath = install.program;
    PackageInstaller installer(options);
    const auto tree = installer.locate();
    ASSERT_TRUE(tree);
    auto members = goodTree();
    members.erase(members.begin() + 1);
    const auto staged = installer.stage(install.package(testsupport::makePackage(members)), *tree);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().kind, InstallError::Kind::noProgram);
    EXPECT_EQ(install.beside(), QStringList({"Quenwick", "package.tar.gz"}));
}

TEST(PackageInstaller, ASwapWhoseProgramDoesNotStartIsUndone) {
    Install install;
    PackageInstaller::Options options;
    options.programPath = install.program;
    options.nowSeconds = [] { return qint64(1700000000); };
    QString started;
    options.start = [&](const QString &program, const QStringList &arguments) {
        started = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return false;
    };
    PackageInstaller installer(options);
    const auto tree = installer.locate();
    ASSERT_TRUE(tree);
    const auto staged =
        installer.stage(install.package(testsupport::makePackage(goodTree())), *tree);
    ASSERT_TRUE(staged);
    EXPECT_TRUE(QFileInfo(*staged).fileName().startsWith("Quenwick-stage-"));

    const auto swapped = installer.swapAndStart(*staged, *tree);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().kind, InstallError::Kind::start);
    EXPECT_EQ(started, tree->root + "/bin/quenwick --after-update");
    EXPECT_EQ(install.beside(), QStringList({"Quenwick", "package.tar.gz"}));
    EXPECT_EQ(readFile(install.root + "/share/quenwick/old.txt"), "old\n");
}

TEST(PackageInstaller, SwapKeepsTheOldTreeAsTheOneBackupAndStartsTheNewProgram) {
    testsupport::ensureCoreApp();
    Install install;
    testsupport::writeFile(install.dir.filePath("Quenwick-backup-1600000000/bin/quenwick"),
                           testsupport::standInProgram("older"), 0755);
    PackageInstaller::Options options;
    options.programPath = install.program;
    options.nowSeconds = [] { return qint64(1700000000); };
    PackageInstaller installer(options);
    const auto tree = installer.locate();
    ASSERT_TRUE(tree);
    const auto staged =
        installer.stage(install.package(testsupport::makePackage(goodTree())), *tree);
    ASSERT_TRUE(staged);
    ASSERT_TRUE(installer.swapAndStart(*staged, *tree));

    EXPECT_EQ(install.beside(),
              QStringList({"Quenwick", "Quenwick-backup-1700000000", "package.tar.gz"}));
    EXPECT_EQ(readFile(install.root + "/share/quenwick/new.txt"), "new\n");
    EXPECT_EQ(readFile(install.dir.filePath("Quenwick-backup-1700000000/share/quenwick/old.txt")),
              "old\n");
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return readFile(install.root + "/version") == "new\n"; }));
    EXPECT_EQ(readFile(install.root + "/ran"), "--after-update\n");
}

namespace {

// Every file below `root`, relative, sorted.
QStringList filesBelow(const QString &root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

const QStringList oldFiles{"bin/quenwick", "share/quenwick/install-tree", "share/quenwick/old.txt"};
const QStringList newFiles{"bin/quenwick", "share/quenwick/install-tree", "share/quenwick/new.txt"};

// Runs the install's program to its end; returns what it wrote as its version.
QByteArray runInstalled(const Install &install) {
    QFile::remove(install.root + "/version");
    if (QProcess::execute(install.program, {}) != 0)
        return {};
    return readFile(install.root + "/version");
}

} // namespace

TEST(PackageInstaller, AnUpdateStoppedAtAnyStepLeavesAWholeInstallThatStarts) {
    testsupport::ensureCoreApp();
    struct Case {
        const char *name;
        bool noExchange;
        SwapStep stopAt;
        bool fromBackup; // the only copy left to start is the backup's
        QByteArray version;
    } cases[] = {
        {"after the exchange", false, SwapStep::exchanged, false, "new\n"},
        {"after the backup", false, SwapStep::backedUp, false, "new\n"},
        {"after the start", false, SwapStep::started, false, "new\n"},
        {"renames: install moved away", true, SwapStep::installMoved, true, "old\n"},
        {"renames: after the backup", true, SwapStep::backedUp, false, "new\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install install;
        testsupport::writeFile(install.dir.filePath("Quenwick-backup-1600000000/bin/quenwick"),
                               testsupport::standInProgram("older"), 0755);
        PackageInstaller::Options options;
        options.programPath = install.program;
        options.nowSeconds = [] { return qint64(1700000000); };
        options.start = [](const QString &, const QStringList &) { return true; };
        options.noExchange = c.noExchange;
        options.goOn = [&](SwapStep step) { return step != c.stopAt; };
        PackageInstaller installer(options);
        const auto tree = installer.locate();
        ASSERT_TRUE(tree);
        const auto staged =
            installer.stage(install.package(testsupport::makePackage(goodTree())), *tree);
        ASSERT_TRUE(staged);
        ASSERT_FALSE(installer.swapAndStart(*staged, *tree));
        // Never half a tree at the install's place.
        if (QFileInfo::exists(install.root)) {
            const QStringList files = filesBelow(install.root);
            EXPECT_TRUE(files == oldFiles || files == newFiles) << files.join(' ').toStdString();
        } else {
            EXPECT_TRUE(c.fromBackup);
        }

        // The next start, from whatever copy is left, mends the rest.
        PackageInstaller::Options next;
        next.programPath = c.fromBackup
                               ? install.dir.filePath("Quenwick-backup-1700000000/bin/quenwick")
                               : install.program;
        PackageInstaller(next).repair({});
        EXPECT_EQ(filesBelow(install.root), c.version == "new\n" ? newFiles : oldFiles);
        EXPECT_EQ(runInstalled(install), c.version);
        const QStringList beside = install.beside();
        EXPECT_EQ(beside.filter("-stage-"), QStringList());
        EXPECT_LE(beside.filter("-backup-").size(), 1);
    }
}

TEST(PackageInstaller, RepairRestoresTheNewestBackupAndClearsLeftovers) {
    testsupport::ensureCoreApp();
    Install install;
    const QString newest = install.dir.filePath("Quenwick-backup-1700000002");
    const QString older = install.dir.filePath("Quenwick-backup-1700000001");
    const QString stage =
        install.dir.filePath("Quenwick-stage-0b5c2a9e-4d7f-4f5e-9a51-3f1f0c2d9e11");
    testsupport::writeFile(newest + "/bin/quenwick", testsupport::standInProgram("newest"), 0755);
    testsupport::writeFile(newest + "/share/quenwick/install-tree", "marker\n");
    testsupport::writeFile(older + "/bin/quenwick", testsupport::standInProgram("older"), 0755);
    testsupport::writeFile(older + "/share/quenwick/install-tree", "marker\n");
    testsupport::writeFile(stage + "/bin/quenwick", "half", 0755);
    // Not ours: a look-alike name and another install's backup.
    testsupport::writeFile(install.dir.filePath("Quenwick-stage-x/keep"), "x");
    testsupport::writeFile(install.dir.filePath("Other-backup-1/keep"), "x");
    QDir(install.root).removeRecursively();

    QTemporaryDir downloads;
    const QString stale = downloads.filePath(PackageInstaller::downloadName("1.2.0"));
    testsupport::writeFile(stale, "part");
    testsupport::writeFile(downloads.filePath("Quenwick-1.2.0.tar.gz"), "the learner's own");

    // Started from the older backup: the newest is restored, and the running tree stays.
    PackageInstaller::Options options;
    options.programPath = older + "/bin/quenwick";
    PackageInstaller(options).repair(downloads.path());
    EXPECT_EQ(install.beside(), QStringList({"Other-backup-1", "Quenwick",
                                             "Quenwick-backup-1700000001", "Quenwick-stage-x"}));
    EXPECT_EQ(runInstalled(install), "newest\n");
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList{"Quenwick-1.2.0.tar.gz"});

    // Started from the install: one backup is kept.
    testsupport::writeFile(newest + "/bin/quenwick", testsupport::standInProgram("x"), 0755);
    options.programPath = install.program;
    PackageInstaller(options).repair(downloads.path());
    EXPECT_EQ(install.beside(), QStringList({"Other-backup-1", "Quenwick",
                                             "Quenwick-backup-1700000002", "Quenwick-stage-x"}));

    // A build tree (no marker) touches nothing beside it.
    QFile::remove(install.root + "/share/quenwick/install-tree");
    testsupport::writeFile(older + "/bin/quenwick", "x", 0755);
    PackageInstaller(options).repair({});
    EXPECT_TRUE(QFileInfo::exists(older));
}
