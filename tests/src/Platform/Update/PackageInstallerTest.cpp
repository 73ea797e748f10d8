#include "Platform/Update/PackageInstaller.h"
#include "Platform/Update/PackageArchive.h"
#include "Platform/Update/ReleaseSignature.h"

#include "support/EventLoop.h"
#include "support/UpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    ASSERT_TRUE(unpackPackage(install.package(testsupport::makePackage(members)), dir.path()));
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

TEST(PackageInstaller, SwapKeepsTheOldTreeAsBackupAndStartsTheNewProgram) {
    testsupport::ensureCoreApp();
    Install install;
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
