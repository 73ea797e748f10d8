/*
 * Drives real package files through the signature check, unpacking, staging, swapping and repair,
 * on temporary installs on disk. A member list becomes a package file, which is opened and staged
 * as a new tree beside the running one; swapAndStart then moves the "current" link to it and keeps
 * the old tree under "previous". The calls build on each other: locate gives the tree that stage
 * and swapAndStart need, and repair clears up what an interrupted update left. The state they
 * share is the install folder and the lock file, so most installer tests compare the folder's
 * whole listing, links included, with the one expected.
 */
#include "Platform/Update/PackageInstaller.h"
#include "Platform/Update/PackageArchive.h"
#include "Platform/Update/ReleaseSignature.h"

#include "support/EventLoop.h"
#include "support/OtherUser.h"
#include "support/UpdatePackage.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platformupdate;
using testsupport::PackageMember;
using Type = PackageMember::Type;

namespace {

using Install = testsupport::TemporaryInstall;
using testsupport::readFile;

// The order of the members matters to the callers that pick them by index: leaving out 1 takes
// away the program, leaving out 2 takes away the marker.
std::vector<PackageMember> goodTree() {
    return testsupport::newTree();
}

// A package file open for reading, as the updater holds its download.
struct OpenFile {
    // A failed open leaves fd at -1, which is handed on as it is and not closed. O_CLOEXEC keeps
    // the descriptor out of the programs the tests start.
    explicit OpenFile(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

tl::expected<QString, UnpackError> unpack(const QString &package, const QString &stage,
                                          const UnpackLimits &limits = {}) {
    // The temporary OpenFile lives to the end of the full expression, so the descriptor stays open
    // throughout unpackPackage and is closed right after it.
    return unpackPackage(OpenFile(package).fd, stage, limits);
}

// Stages the package at `package`, checked against its own digest.
InstallResult<QString> stageFile(const PackageInstaller &installer, const QString &package,
                                 const InstallTree &tree, const QString &version) {
    // The digest is taken from the same file that is opened, so it matches by construction. A test
    // for a wrong digest has to call installer.stage itself.
    return installer.stage(OpenFile(package).fd, testsupport::sha256Hex(readFile(package)), tree,
                           version);
}

} // namespace

// The signed text is the version, a newline and the digest in lower-case hex. A signature
// therefore cannot be carried over to another version or to other package bytes.
TEST(ReleaseSignature, OnlyTheMakersSignatureOverVersionAndDigestPasses) {
    testsupport::ReleaseKey key;
    testsupport::ReleaseKey other;
    const QString digest = testsupport::sha256Hex("package");
    const QString good = key.sign("1.2.0\n" + digest.toUtf8());
    EXPECT_TRUE(releaseSignatureValid(key.publicKey(), "1.2.0", digest, good));
    // The digest is compared in lower case without surrounding white space.
    EXPECT_TRUE(releaseSignatureValid(key.publicKey(), "1.2.0", digest.toUpper() + "\n", good));

    // Each row departs from the accepted call in one argument, so a row that passes by mistake
    // points straight at the check that failed to notice it.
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

// Unpacks one package holding plain files, symbolic links, a hard link and a set-user-id file,
// then reads the results back through the file system. Reading through a link shows that its
// target resolves as well as that the link exists.
TEST(PackageArchive, UnpacksFilesLinksAndModesWithoutSpecialBits) {
    QTemporaryDir dir;
    Install install;
    auto members = goodTree();
    // The untidy name must come out as share/quenwick/alias.txt: "." parts and doubled slashes are
    // dropped. The link's target is relative to the link's own folder.
    members.push_back({"./share/./quenwick//alias.txt", Type::symlink, {}, "new.txt"});
    members.push_back({"share/quenwick/copy.txt", Type::hardlink, {}, "share/quenwick/new.txt"});
    members.push_back({"bin/setuid", Type::file, "x", {}, 04755});
    // A chain of links each of which stays inside, as shared libraries have them.
    members.push_back({"lib/libq.so.1.2", Type::file, "lib"});
    // This link comes before the one it names, so its target does not exist yet when it is
    // unpacked. Reading lib/libq.so later goes to libq.so.1, then to ./libq.so.1.2, and yields
    // "lib".
    members.push_back({"lib/libq.so", Type::symlink, {}, "libq.so.1"});
    members.push_back({"lib/libq.so.1", Type::symlink, {}, "./libq.so.1.2"});
    // A target may climb as long as it ends inside: from lib, ".." is the stage itself, and share
    // lies within it.
    members.push_back({"lib/up", Type::symlink, {}, "../share/quenwick/new.txt"});
    ASSERT_TRUE(unpack(install.package(testsupport::makePackage(members)), dir.path()));
    EXPECT_EQ(readFile(dir.filePath("lib/libq.so")), "lib");
    EXPECT_EQ(readFile(dir.filePath("lib/up")), "new\n");
    EXPECT_EQ(readFile(dir.filePath("share/quenwick/new.txt")), "new\n");
    EXPECT_EQ(readFile(dir.filePath("share/quenwick/alias.txt")), "new\n");
    EXPECT_TRUE(QFileInfo(dir.filePath("share/quenwick/alias.txt")).isSymLink());
    EXPECT_EQ(readFile(dir.filePath("share/quenwick/copy.txt")), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("bin/setuid")).constData(), &st), 0);
    // The mask 07777 keeps the set-user-id, set-group-id and sticky bits in the comparison. A
    // surviving special bit would show as 04755; with 0777 it would go unseen.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_TRUE(QFileInfo(dir.filePath("bin/quenwick")).isExecutable());
}

// Adds one or two bad members to a good tree per row and expects the whole package to be refused
// as unsafe. Damaged packages come last and must be reported as unreadable, a different kind, so
// that the two causes stay apart.
TEST(PackageArchive, RefusesMembersThatLeaveTheStageOrAreNotPlainFiles) {
    Install install;
    // The chain row, traced: sub/b is "..", which from sub is the stage; g is sub/b/.., which is
    // then the folder above the stage. A link used as a folder within another link's target is
    // refused even when the result stays inside, as the bin/lib row shows. A link as the last part
    // of a target is fine, as with libq.so in the test above.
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
        // The stage lies one level below a temporary folder, so "../escape.txt" would land in
        // `outer`, where the check below can see it and from where it is cleaned up with the rest.
        const QString stage = outer.filePath("stage");
        QDir().mkpath(stage);
        auto members = goodTree();
        // The extra members follow a tree that would unpack by itself, so the refusal can be laid
        // to them.
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        const auto result = unpack(install.package(testsupport::makePackage(members)), stage);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_FALSE(QFileInfo::exists(outer.filePath("escape.txt")));
    }
    // The absolute path does not depend on the stage, so one look after the loop is enough for it.
    EXPECT_FALSE(QFileInfo::exists("/tmp/quenwick-escape.txt"));

    QTemporaryDir outer;
    const auto garbage = unpack(install.package("not a package"), outer.path());
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().kind, UnpackError::Kind::unreadable);
    QByteArray whole = testsupport::makePackage(goodTree());
    // Half of a real package begins well and then breaks off. It must count as unreadable and not
    // pass as a shorter package.
    const auto cut = unpack(install.package(whole.left(whole.size() / 2)), outer.path());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, UnpackError::Kind::unreadable);
}

// Checks both caps, bytes first and members second in UnpackLimits. Every row must fail under its
// own limits and unpack under roomier ones, which shows that the cap and nothing else in the
// package caused the refusal.
TEST(PackageArchive, StopsAtTheCapsOnBytesAndMembers) {
    Install install;
    const QByteArray kib(1024, 'x');
    // The numbers: one member of 2048 bytes breaks a cap of 2000. Three of 1024 make 3072 and
    // break 2500, where two would not by themselves. The hard links add no content of their own,
    // yet each counts as another 1024. In the last row the bytes fit easily and the member count
    // goes over 5.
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
        const auto result = unpack(package, stage.path(), c.limits);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, UnpackError::Kind::tooLarge);
        // Within the caps the same package unpacks.
        QTemporaryDir roomy;
        // 1 << 20 is 1048576 bytes, well above the roughly 3 KiB that the largest of these rows
        // adds.
        EXPECT_TRUE(unpack(package, roomy.path(), {1 << 20, 100}));
    }
}

TEST(PackageArchive, ThePlainCapsTakeAReleaseWithItsDebugInfo) {
    // A build with debug info unpacks to about 274 MB; the member is sparse, so the test writes
    // little.
    Install install;
    // 700 MiB, or 734003200 bytes, a good deal more than a release with debug info needs, so the
    // default limits are shown to have room to spare.
    const qint64 unpacked = qint64(700) * 1024 * 1024;
    auto members = goodTree();
    // The last value is the length of the hole before the content: 4 bytes short of the full size,
    // which "end\n" then fills up exactly.
    members.push_back({"lib/quenwick.debug", Type::file, "end\n", {}, 0644, unpacked - 4});
    const QString package = install.package(testsupport::makePackage(members));
    QTemporaryDir stage;
    // No limits are passed, so the defaults of UnpackLimits are what is tested here.
    const auto result = unpack(package, stage.path());
    ASSERT_TRUE(result) << result.error().detail.toStdString();
    QFile big(stage.filePath("lib/quenwick.debug"));
    EXPECT_EQ(big.size(), unpacked);
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    // Reading the last four bytes is enough to show that the content landed after the hole,
    // without reading 700 MiB.
    ASSERT_TRUE(big.seek(unpacked - 4));
    EXPECT_EQ(big.readAll(), "end\n");
}

namespace {

// The tree the link `name` in the install's home names; empty when there is none.
QString linkIn(const Install &install, const char *name) {
    // readlink adds no closing zero, so the string is built from the returned length. The text
    // comes back unresolved, "1.0.0" for instance, and a failure gives -1 and so an empty string.
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(install.home + "/" + name).constData(), target,
                                 sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
}

// Runs the launcher to its end; returns what the program wrote as its version.
QByteArray runInstalled(const Install &install) {
    // An earlier run may have left its version file in the same tree. With that removed, what is
    // read afterwards can only come from this run. An exit code other than 0 gives an empty
    // result, which matches none of the expected versions.
    QFile::remove(install.root + "/version");
    if (QProcess::execute(install.program, {}) != 0)
        return {};
    return readFile(install.root + "/version");
}

// What exec would find at the launcher: an executable in a tree with its marker.
bool launcherReachesATree(const QByteArray &launcher) {
    // The path is resolved once and the later checks use the result. The "current" link may move
    // in between, and looking it up again could mix the program of one tree with the marker of
    // another.
    char resolved[PATH_MAX];
    if (!::realpath(launcher.constData(), resolved) || ::access(resolved, X_OK) != 0)
        return false;
    // Goes up one folder from the program, from <tree>/bin to <tree>, so this fits only trees
    // whose program lies one level down.
    const QString tree = QFileInfo(QFile::decodeName(resolved)).dir().filePath("..");
    return QFileInfo(tree + "/share/quenwick/install-tree").isFile();
}

// The lock file is put outside the install's home, so it does not turn up in the listings from
// install.beside(). Tests that leave lockPath unset have to expect "update.lock" there.
PackageInstaller::Options optionsFor(const Install &install) {
    PackageInstaller::Options options;
    options.programPath = install.program;
    options.lockPath = install.dir.filePath("update.lock");
    return options;
}

// The smallest tree that staging accepts: a program and a marker. The tag comes back, with a
// newline added, as the version the program writes, which tells one tree from another.
std::vector<PackageMember> treeTagged(const QByteArray &tag) {
    return {{"bin/quenwick", Type::file, testsupport::standInProgram(tag), {}, 0755},
            {"share/quenwick/install-tree", Type::file, "marker\n"}};
}

} // namespace

// Takes away one condition at a time: a writable home, the "current" link, the marker. The first
// has an error kind of its own; the other two both count as not installed.
TEST(PackageInstaller, FindsTheInstallByItsMarkerAndNeedsAWritableHome) {
    Install install;
    PackageInstaller::Options options = optionsFor(install);
    auto tree = PackageInstaller(options).locate();
    ASSERT_TRUE(tree);
    // The temporary folder may itself be reached through a link, so the expected paths are made
    // canonical, as those of the located tree are.
    const QString home = QFileInfo(install.home).canonicalFilePath();
    EXPECT_EQ(tree->home, home);
    // The root is the real version folder, although the program was given by a path that goes
    // through "current". A later swap of the link thus does not change which tree this result
    // means.
    EXPECT_EQ(tree->root, home + "/1.0.0");
    EXPECT_EQ(tree->program, "bin/quenwick");

    // The hook answers in place of a real look at the folder, so the outcome does not depend on
    // the user running the test; root could write there whatever the mode.
    options.writable = [](const QString &) { return false; };
    tree = PackageInstaller(options).locate();
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().kind, InstallError::Kind::notWritable);
    EXPECT_EQ(tree.error().detail, home);

    // A tree without the "current" link beside it is not laid out by the install rules.
    options = optionsFor(install);
    // The program is now named inside its own tree, since the usual path stops resolving once the
    // link is gone.
    options.programPath = install.home + "/1.0.0/bin/quenwick";
    ASSERT_TRUE(QFile::remove(install.root));
    tree = PackageInstaller(options).locate();
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().kind, InstallError::Kind::notInstalled);

    // A build tree: no marker.
    ASSERT_EQ(::symlink("1.0.0", QFile::encodeName(install.root).constData()), 0);
    // The link is back, so the missing marker is the one thing that differs from a good install.
    QFile::remove(install.home + "/1.0.0/" + QString::fromLatin1(kInstallMarker));
    tree = PackageInstaller(options).locate();
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().kind, InstallError::Kind::notInstalled);
}

// A package that fails the checks must leave the folder exactly as it was. One that passes gets a
// new folder beside the running tree, with a name that does not collide with an earlier stage.
TEST(PackageInstaller, StagingMakesANewTreeOrLeavesNothing) {
    Install install;
    PackageInstaller installer(optionsFor(install));
    const auto tree = installer.locate();
    ASSERT_TRUE(tree);
    // Index 1 is the program and index 2 the marker. A missing marker is reported as noProgram
    // too, because both mean that the tree cannot be started.
    struct Case {
        const char *name;
        std::vector<PackageMember> members;
    } cases[] = {
        {"no program", {goodTree()[0], goodTree()[2], goodTree()[3]}},
        {"no marker", {goodTree()[0], goodTree()[1], goodTree()[3]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto staged = stageFile(
            installer, install.package(testsupport::makePackage(c.members)), *tree, "1.1.0");
        ASSERT_FALSE(staged);
        EXPECT_EQ(staged.error().kind, InstallError::Kind::noProgram);
        EXPECT_EQ(install.beside(), QStringList({"1.0.0", "current -> 1.0.0"}));
    }
    // Bytes other than those checked are refused, whole tree though they make.
    const QString other = install.package(testsupport::makePackage(treeTagged("other")));
    // The file holds one valid tree and the digest belongs to another, so the refusal must come
    // from comparing the bytes and not from the shape of the tree.
    const auto changed = installer.stage(
        OpenFile(other).fd, testsupport::sha256Hex(testsupport::makePackage(goodTree())), *tree,
        "1.1.0");
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind, InstallError::Kind::digest);
    EXPECT_EQ(install.beside(), QStringList({"1.0.0", "current -> 1.0.0"}));
    // Each stage gets a name of its own, never a hidden one.
    const QString package = install.package(testsupport::makePackage(goodTree()));
    // The same version twice: the first takes "1.1.0", and the second finds that name in use and
    // becomes "1.1.0-2". Both stay on disk side by side.
    const auto first = stageFile(installer, package, *tree, "1.1.0");
    const auto second = stageFile(installer, package, *tree, "1.1.0");
    // A text that is not a version names no folder.
    const auto notAVersion = stageFile(installer, package, *tree, "../.x");
    // Over 300 characters is more than common file systems take as one name, which ends at 255
    // bytes. This text and "../.x" both fall back to "update", and the second of them gets
    // "update-2".
    const auto tooLong = stageFile(installer, package, *tree, "1.2.4-" + QString(300, 'a'));
    ASSERT_TRUE(first && second && notAVersion && tooLong);
    EXPECT_EQ(install.beside(),
              QStringList({"1.0.0", "1.1.0", "1.1.0-2", "current -> 1.0.0", "update", "update-2"}));
    // The download name falls back to "update" in the same way as the folder name.
    EXPECT_TRUE(PackageInstaller::downloadName("1.2.4-" + QString(300, 'a'))
                    .startsWith("Quenwick-update-"));
}

TEST(PackageInstaller, ASwapWhoseProgramDoesNotStartIsUndone) {
    Install install;
    PackageInstaller::Options options = optionsFor(install);
    QString started;
    // Stands in for starting the program: it keeps the command line for the check below and
    // reports failure, which is what makes swapAndStart go back.
    options.start = [&](const QString &program, const QStringList &arguments) {
        started = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return false;
    };
    PackageInstaller installer(options);
    const auto tree = installer.locate();
    ASSERT_TRUE(tree);
    const auto staged =
        stageFile(installer, install.package(testsupport::makePackage(goodTree())), *tree, "1.1.0");
    ASSERT_TRUE(staged);

    const auto swapped = installer.swapAndStart(*staged, *tree);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().kind, InstallError::Kind::start);
    EXPECT_EQ(started, tree->home + "/1.1.0/bin/quenwick --after-update");
    // Undoing is complete: "current" names the old tree again, the staged tree is gone, and no
    // "previous" link is left over from the attempt.
    EXPECT_EQ(install.beside(), QStringList({"1.0.0", "current -> 1.0.0"}));
    EXPECT_EQ(readFile(install.root + "/share/quenwick/old.txt"), "old\n");
}

// Begins with a backup already in place, so the swap has to replace it. Nothing is mocked here:
// the new program really runs and writes files that the test reads.
TEST(PackageInstaller, SwapKeepsTheRunningTreeAsTheOneBackupAndStartsTheNewProgram) {
    testsupport::ensureCoreApp();
    Install install;
    testsupport::writeFile(install.home + "/0.9.0/bin/quenwick",
                           testsupport::standInProgram("older"), 0755);
    ASSERT_EQ(::symlink("0.9.0", QFile::encodeName(install.home + "/previous").constData()), 0);
    PackageInstaller installer(optionsFor(install));
    const auto tree = installer.locate();
    ASSERT_TRUE(tree);
    const auto staged =
        stageFile(installer, install.package(testsupport::makePackage(goodTree())), *tree, "1.1.0");
    ASSERT_TRUE(staged);
    ASSERT_TRUE(installer.swapAndStart(*staged, *tree));

    // 0.9.0 is gone, since "previous" now names 1.0.0 and one backup is kept. The running tree was
    // not copied or renamed; it keeps its folder and gets the link.
    EXPECT_EQ(install.beside(),
              QStringList({"1.0.0", "1.1.0", "current -> 1.1.0", "previous -> 1.0.0"}));
    EXPECT_EQ(readFile(install.root + "/share/quenwick/new.txt"), "new\n");
    // The program runs by itself after swapAndStart has returned, so its output has to be waited
    // for. Comparing the content, and not just looking for the file, covers a file that exists but
    // is still empty.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return readFile(install.root + "/version") == "new\n"; }));
    EXPECT_EQ(readFile(install.root + "/ran"), "--after-update\n");
    // The earlier check read what the updater started; this one goes in by the launcher, as a user
    // would, and must reach the same tree.
    EXPECT_EQ(runInstalled(install), "new\n");
}

// Stops the swap after each of its three steps, as if the process had ended there, and runs the
// launcher before and after a repair. Up to the switch the old version must answer, from the
// switch on the new one, and the repair must not change which.
TEST(PackageInstaller, AnUpdateStoppedAtAnyStepLeavesAWholeInstallThatStarts) {
    testsupport::ensureCoreApp();
    struct Case {
        const char *name;
        SwapStep stopAt;
        QByteArray version;
    } cases[] = {
        {"after the backup link", SwapStep::backedUp, "old\n"},
        {"after the switch", SwapStep::switched, "new\n"},
        {"after the start", SwapStep::started, "new\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install install;
        testsupport::writeFile(install.home + "/0.9.0/bin/quenwick",
                               testsupport::standInProgram("older"), 0755);
        ::symlink("0.9.0", QFile::encodeName(install.home + "/previous").constData());
        PackageInstaller::Options options = optionsFor(install);
        // The start is replaced by a success without a process, so no program of the update's own
        // can write a version file while the test reads it.
        options.start = [](const QString &, const QStringList &) { return true; };
        // Returning false makes swapAndStart give up after the step just done, without undoing it.
        // That differs from a failed start, which is rolled back.
        options.goOn = [&](SwapStep step) { return step != c.stopAt; };
        PackageInstaller installer(options);
        const auto tree = installer.locate();
        ASSERT_TRUE(tree);
        const auto staged = stageFile(
            installer, install.package(testsupport::makePackage(goodTree())), *tree, "1.1.0");
        ASSERT_TRUE(staged);
        ASSERT_FALSE(installer.swapAndStart(*staged, *tree));
        EXPECT_EQ(runInstalled(install), c.version);

        // The next start mends the rest: only the trees the two links name stay.
        PackageInstaller(optionsFor(install)).repair();
        EXPECT_EQ(runInstalled(install), c.version);
        const QString current = linkIn(install, "current");
        const QString previous = linkIn(install, "previous");
        // Both links can name the same tree: stopped after the backup link, "previous" and
        // "current" both stand at 1.0.0. Its folder is then listed once, and the staged 1.1.0,
        // which no link names, must be gone.
        QStringList expected{"current -> " + current, "previous -> " + previous, current};
        if (previous != current)
            expected << previous;
        // Links and folders are listed together in sorted order, so the expected names are sorted
        // before they are compared.
        expected.sort();
        EXPECT_EQ(install.beside(), expected);
    }
}

// Runs the swap in a child process and kills it at a random moment, 40 rounds on one install.
// While the swap runs, the launcher is checked over and over; afterwards the version that starts
// must be the one from before or the new one, with nothing in between.
TEST(PackageInstaller, KillsAtRandomMomentsOfSwapsNeverLeaveTheLauncherWithoutAWholeTree) {
    testsupport::ensureCoreApp();
    // The swap renames links only: no exchange of two folders, which some file systems refuse.
    std::random_device device;
    // The seed goes into the trace, so that a failure reports the value that yields the same
    // draws. The moment at which the child has got that far still varies from run to run.
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Install install;
    const QString lockPath = install.dir.filePath("update.lock");
    const QByteArray launcher = QFile::encodeName(install.program);
    QByteArray before = "old\n";
    qint64 swapNs = 0; // how long an update that is not stopped takes, measured in round 0
    int killed = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A tag of its own per round makes the version that runs afterwards tell whether this
        // round's swap took effect.
        const QByteArray tag = "v" + QByteArray::number(round);
        PackageInstaller installer(optionsFor(install));
        const auto tree = installer.locate();
        ASSERT_TRUE(tree);
        const auto staged =
            stageFile(installer, install.package(testsupport::makePackage(treeTagged(tag))), *tree,
                      "2.0." + tag);
        ASSERT_TRUE(staged);

        QProcess child;
        // The child gets the program, the staged tree and the lock path. It has to be a separate
        // process, because SIGKILL lets no destructor or cleanup run, and that is the state to be
        // tested.
        child.start(QStringLiteral(QW_SWAP_CHILD), {install.program, *staged, lockPath});
        ASSERT_TRUE(child.waitForStarted());
        // The child waits after "ready" until it is told to go on. That gives the repair below a
        // fixed moment at which the staged tree is there but no link names it yet.
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(10'000)) << child.readAllStandardError().data();
        ASSERT_EQ(child.readLine(), "ready\n");
        // A second copy started now leaves the update in flight alone.
        PackageInstaller(optionsFor(install)).repair();
        ASSERT_TRUE(QFileInfo::exists(*staged + "/bin/quenwick"));
        // The range needs an upper end not below 0. In round 0 swapNs is still 0, so 1 stands in,
        // and the range is not drawn from in that round.
        std::uniform_int_distribution<qint64> moment(0, std::max<qint64>(swapNs, 1));
        // -1 means that the child runs to its end. From round 1 on, the kill falls somewhere
        // between the go signal and the time round 0 took.
        const qint64 killAt = round == 0 ? -1 : moment(random);
        child.write("go\n");
        ASSERT_TRUE(child.waitForBytesWritten(10'000));
        QElapsedTimer clock;
        clock.start();
        // The launcher is looked at without a pause until the kill or the end.
        int looks = 0;
        int lost = 0;
        // QProcess notices the end of the child while it handles events or waits, and this loop
        // does neither in the kill rounds. There the loop ends by the clock; in round 0
        // waitForFinished(0) polls for the end without blocking.
        while (child.state() != QProcess::NotRunning &&
               (killAt < 0 || clock.nsecsElapsed() < killAt)) {
            ++looks;
            if (!launcherReachesATree(launcher))
                ++lost;
            if (killAt < 0 && child.waitForFinished(0))
                break;
        }
        // The state may still say running for a child that has just finished, so `killed` counts
        // the signals sent and not the swaps cut short.
        if (killAt >= 0 && child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            ++killed;
        }
        // The state is checked first because waitForFinished returns false for a process that has
        // already ended. Waiting also makes sure that the child is gone, and its lock with it,
        // before the install is examined.
        ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(10'000));
        if (round == 0) {
            // Measured from just after the go signal, the same starting point as the kill times in
            // later rounds. The exit code is checked here alone, since a killed child has none
            // worth reading.
            swapNs = clock.nsecsElapsed();
            ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().data();
        }
        EXPECT_EQ(lost, 0) << "of " << looks << " looks";
        const QByteArray after = runInstalled(install);
        // Either outcome is right, depending on how far the child got. An empty result, from a
        // launcher that failed, matches neither.
        EXPECT_TRUE(after == before || after == tag + "\n") << after.data();

        // A killed holder has let go of the lock; the next start mends what is left.
        PackageInstaller(optionsFor(install)).repair();
        EXPECT_EQ(runInstalled(install), after);
        const QString current = linkIn(install, "current");
        const QString previous = linkIn(install, "previous");
        QStringList expected{"current -> " + current, current};
        // The install begins without a "previous" link, so it is expected only when it is there,
        // and its folder only when "current" does not already name it.
        if (!previous.isEmpty())
            expected << "previous -> " + previous;
        if (!previous.isEmpty() && previous != current)
            expected << previous;
        expected.sort();
        EXPECT_EQ(install.beside(), expected);
        // What runs now is the old version for the next round, whether or not this round's swap
        // took effect.
        before = after;
    }
    RecordProperty("killed", killed);
}

// Follows one update from lock to end while repairs are started beside it. As long as the lock is
// held a repair must clear nothing, not even what looks like a leftover; once the lock is released
// the same call clears it.
TEST(PackageInstaller, RepairLeavesAnUpdateInFlightAlone) {
    testsupport::ensureCoreApp();
    Install install;
    PackageInstaller::Options options = optionsFor(install);
    // Repairs run beside each other; an update waits for them.
    {
        // Two repairs can hold the lock together. The third call names no holder and so asks as an
        // update, which needs the lock to itself; with a wait of 0 it fails at once. Both locks
        // are given back at the end of this block, or the update below could not get its own.
        const auto a = UpdateLock::take(options.lockPath, 0, UpdateLock::Holder::repair);
        const auto b = UpdateLock::take(options.lockPath, 0, UpdateLock::Holder::repair);
        EXPECT_TRUE(a && b);
        EXPECT_FALSE(UpdateLock::take(options.lockPath, 0));
    }
    options.start = [](const QString &, const QStringList &) { return true; };
    // Short, so that the second attempt below fails after 100 ms and does not hold up the test.
    options.lockWaitMs = 100;
    PackageInstaller updating(options);
    auto lock = updating.lock();
    ASSERT_TRUE(lock);
    // Another update waits for the lock, then gives up.
    const auto second = updating.lock();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, InstallError::Kind::busy);

    const auto tree = updating.locate();
    ASSERT_TRUE(tree);
    auto download = updating.createDownload(*tree, "1.1.0");
    ASSERT_TRUE(download);
    ASSERT_TRUE((*download)->write("part", 4));
    const QString path = (*download)->path();
    const auto staged =
        stageFile(updating, install.package(testsupport::makePackage(goodTree())), *tree, "1.1.0");
    ASSERT_TRUE(staged);
    // A second copy starts now, from the same install.
    PackageInstaller(optionsFor(install)).repair();
    EXPECT_EQ(readFile(path), "part");
    // No link names 1.1.0 yet, and "downloads" belongs to no version. The held lock is what keeps
    // the repair from clearing both.
    EXPECT_EQ(install.beside(), QStringList({"1.0.0", "1.1.0", "current -> 1.0.0", "downloads"}));
    ASSERT_TRUE(updating.swapAndStart(*staged, *tree));
    // Killed now, the update would leave its download behind.
    download->reset();
    // Letting go of the download takes its file away, so the file is written again to look like
    // one left by a killed update. The lock is released after that, which lets the next repair
    // act.
    testsupport::writeFile(path, "part");
    lock->reset();

    // Once the update is over, its leftovers go.
    PackageInstaller(optionsFor(install)).repair();
    // Both trees stay because a link names each of them; the downloads folder is named by none and
    // goes.
    EXPECT_EQ(install.beside(),
              QStringList({"1.0.0", "1.1.0", "current -> 1.1.0", "previous -> 1.0.0"}));
}

TEST(PackageInstaller, RepairPointsALostCurrentLinkAtAWholeTreeAndClearsLeftovers) {
    testsupport::ensureCoreApp();
    Install install;
    const QString home = install.home;
    testsupport::writeFile(home + "/0.9.0/bin/quenwick", testsupport::standInProgram("older"),
                           0755);
    testsupport::writeFile(home + "/0.9.0/share/quenwick/install-tree", "marker\n");
    testsupport::writeFile(home + "/1.1.0/bin/quenwick", "half", 0755);
    ::symlink("0.9.0", QFile::encodeName(home + "/previous").constData());
    ::symlink(
        "1.0.0",
        QFile::encodeName(home + "/.current-0b5c2a9e-4d7f-4f5e-9a51-3f1f0c2d9e11").constData());
    // "current" is replaced by a link to a folder that does not exist, so the usual launcher path
    // leads nowhere until the repair.
    QFile::remove(install.root);
    ::symlink("gone", QFile::encodeName(install.root).constData());

    testsupport::writeFile(home + "/downloads/" + PackageInstaller::downloadName("1.2.0"), "part");

    // Started from its own tree: "current" goes to the backup, the running tree stays.
    PackageInstaller::Options options = optionsFor(install);
    // The program is given inside its own tree, since the path through "current" no longer
    // resolves.
    options.programPath = home + "/1.0.0/bin/quenwick";
    PackageInstaller(options).repair();
    // Both links now name 0.9.0. 1.0.0 stays although no link names it, because it is the tree
    // this copy runs from. 1.1.0, the stray ".current-" link and the download are gone.
    EXPECT_EQ(install.beside(),
              QStringList({"0.9.0", "1.0.0", "current -> 0.9.0", "previous -> 0.9.0"}));
    EXPECT_EQ(runInstalled(install), "older\n");

    // Without a whole backup, the running tree becomes current.
    QFile::remove(home + "/previous");
    QFile::remove(install.root);
    ::symlink("gone", QFile::encodeName(install.root).constData());
    PackageInstaller(options).repair();
    EXPECT_EQ(install.beside(), QStringList({"1.0.0", "current -> 1.0.0"}));
    EXPECT_EQ(runInstalled(install), "old\n");

    // A build tree (no marker) touches nothing.
    testsupport::writeFile(home + "/leftover/x", "x");
    // Without its marker the running tree does not count as an install, so the repair must not
    // clear the folders beside it: in a build folder they could be somebody's work.
    QFile::remove(home + "/1.0.0/share/quenwick/install-tree");
    PackageInstaller(options).repair();
    EXPECT_TRUE(QFileInfo::exists(home + "/leftover/x"));
}

// Copies of one install started in other sessions (another login, a shell of another user's
// making, a timer job), or with no runtime folder at all, meet the lock of the update in flight.
TEST(PackageInstaller, EveryCopyOfAnInstallMeetsTheSameLockWhateverItsSession) {
    testsupport::ensureCoreApp();
    Install install;
    // The variable belongs to the whole process, so its value is kept and put back for the tests
    // that run later.
    const QByteArray runtimeWas = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir updaterRuntime, otherRuntime;
    // Built by hand and not with optionsFor, because lockPath has to stay unset: the place the
    // installer picks for the lock by itself is what is tested.
    PackageInstaller::Options options;
    options.programPath = install.program;

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(updaterRuntime.path()));
    PackageInstaller updating(options);
    const auto tree = updating.locate();
    ASSERT_TRUE(tree);
    auto lock = updating.lock();
    ASSERT_TRUE(lock);
    const auto staged =
        stageFile(updating, install.package(testsupport::makePackage(goodTree())), *tree, "1.1.0");
    ASSERT_TRUE(staged);
    // The lock file lies in the install's own folder, where copies from other sessions find it
    // too. A place below XDG_RUNTIME_DIR would differ between them.
    const QStringList inFlight{"1.0.0", "1.1.0", "current -> 1.0.0", "update.lock"};
    EXPECT_EQ(install.beside(), inFlight);

    // The empty string stands for a session without the variable, which is then unset and not set
    // to an empty value.
    for (const QString &runtime : {otherRuntime.path(), QString()}) {
        SCOPED_TRACE(runtime.isEmpty() ? "no runtime folder" : "another runtime folder");
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // If this copy looked for the lock elsewhere it would find it free and clear the staged
        // 1.1.0, which no link names yet.
        PackageInstaller(options).repair();
        EXPECT_EQ(install.beside(), inFlight);
        const auto second = PackageInstaller(options).lock();
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().kind, InstallError::Kind::busy);
    }
    if (runtimeWas.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimeWas);
    lock->reset();
    PackageInstaller(options).repair();
    // The staged tree goes once the lock is free, but the lock file itself stays, so that later
    // copies meet at the same file.
    EXPECT_EQ(install.beside(), QStringList({"1.0.0", "current -> 1.0.0", "update.lock"}));
}

// A tree is whole when it holds what its own marker names, wherever the running version keeps
// its program: a backup from a release that moved the program stays.
TEST(PackageInstaller, RepairJudgesEachTreeByWhatItsOwnMarkerNames) {
    testsupport::ensureCoreApp();
    const QByteArray program = testsupport::standInProgram("older");
    // Rows that are not whole fail for different reasons: the named file is absent, lies outside
    // the tree, or may not be executed. In the outside row the named program does exist, in 1.0.0,
    // and is still not accepted. Without a program line bin/quenwick is taken.
    struct Case {
        const char *name;
        QByteArray marker;
        const char *file; // the program file the tree holds
        int mode;
        bool whole;
    } cases[] = {
        {"the program moved", "marker\nprogram=libexec/quenwick-run\n", "libexec/quenwick-run",
         0755, true},
        {"a marker without a program line", "marker\n", "bin/quenwick", 0755, true},
        {"the named program is missing", "program=libexec/quenwick-run\n", "bin/quenwick", 0755,
         false},
        {"the named program leaves the tree", "program=../1.0.0/bin/quenwick\n", "bin/quenwick",
         0755, false},
        {"the named program is not executable", "program=libexec/quenwick-run\n",
         "libexec/quenwick-run", 0644, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install install;
        testsupport::writeFile(install.home + "/0.9.0/" + c.file, program, c.mode);
        testsupport::writeFile(install.home + "/0.9.0/" + QString::fromLatin1(kInstallMarker),
                               c.marker);
        ::symlink("0.9.0", QFile::encodeName(install.home + "/previous").constData());
        // The running 1.0.0 keeps its program in bin/quenwick throughout, so a repair that judged
        // the backup by its own layout would throw the first row's tree away.
        PackageInstaller(optionsFor(install)).repair();
        // A backup that is not whole goes together with its link, so "previous" is not left
        // pointing at nothing.
        EXPECT_EQ(install.beside(),
                  c.whole ? QStringList({"0.9.0", "1.0.0", "current -> 1.0.0", "previous -> 0.9.0"})
                          : QStringList({"1.0.0", "current -> 1.0.0"}));
    }
}

// A release that moves its program is staged and started at the place its marker names.
TEST(PackageInstaller, ANewTreeIsStartedAtTheProgramItsMarkerNames) {
    Install install;
    PackageInstaller::Options options = optionsFor(install);
    QString started;
    // Keeps the path it is given and reports success, so the swap completes without running a
    // program.
    options.start = [&](const QString &program, const QStringList &) {
        started = program;
        return true;
    };
    PackageInstaller installer(options);
    const auto tree = installer.locate();
    ASSERT_TRUE(tree);
    const std::vector<PackageMember> moved{
        {"libexec/quenwick-run", Type::file, testsupport::standInProgram("new"), {}, 0755},
        {"share/quenwick/install-tree", Type::file, "marker\nprogram=libexec/quenwick-run\n"}};
    const auto staged =
        stageFile(installer, install.package(testsupport::makePackage(moved)), *tree, "1.1.0");
    ASSERT_TRUE(staged);
    ASSERT_TRUE(installer.swapAndStart(*staged, *tree));
    // The located tree has its program at bin/quenwick. The path started must come from the new
    // tree's marker, not from the running tree.
    EXPECT_EQ(started, tree->home + "/1.1.0/libexec/quenwick-run");

    // A marker that names a program the package lacks is refused.
    const std::vector<PackageMember> lacking{
        goodTree()[0],
        goodTree()[1],
        {"share/quenwick/install-tree", Type::file, "program=libexec/quenwick-run\n"}};
    const auto refused =
        stageFile(installer, install.package(testsupport::makePackage(lacking)), *tree, "1.2.0");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, InstallError::Kind::noProgram);
}

namespace {

// chown takes a bare number, so no account with this uid has to exist. Giving a file to it does
// need root.
constexpr uid_t kOtherUid = 41234;

// lstat reports on a link itself and not on its target. A failure gives 0, which fails a
// comparison with an expected mode such as 0755.
unsigned modeOf(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool chmodTo(const QString &path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// What the installer logs while `call` runs.
QStringList logged(const std::function<void()> &call) {
    // A message handler is a plain function pointer, so the lambda can capture nothing and reaches
    // the list through this static pointer. Calls must not nest, as the inner one would set the
    // pointer to null under the outer.
    static QStringList *lines = nullptr;
    QStringList seen;
    lines = &seen;
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { lines->append(text); });
    call();
    // The former handler goes back before the pointer is cleared, so that a later message does not
    // reach the lambda with a null list.
    qInstallMessageHandler(before);
    lines = nullptr;
    return seen;
}

} // namespace

// An install made under umask 000 by an older version: the prefix, "lib" and the install's own
// folder open to everyone. The updater makes those of the learner's its own alone before it trusts
// anything in them, so another user can no longer move the checked tree away and put theirs in its
// place; one that is not the learner's to mend, unless it keeps others from moving what is not
// theirs (the sticky bit), refuses the update; and a tree that is not the one checked (here
// another user's, as if the move had happened) is never swapped in.
TEST(PackageInstaller, AnInstallFolderOthersMayWriteIsMendedOrRefused) {
    testsupport::ensureCoreApp();
    Install install;
    const QString lib = QFileInfo(install.home).path();
    const QString prefix = install.dir.path();
    // 0777 gives everyone write access without the sticky bit, so any user could rename or remove
    // entries in these folders.
    for (const QString &folder : {prefix, lib, install.home})
        ASSERT_TRUE(chmodTo(folder, 0777));
    PackageInstaller::Options options = optionsFor(install);
    bool started = false;
    // The assignment also yields true, so the hook notes the call and reports success in one step.
    options.start = [&](const QString &, const QStringList &) { return started = true; };
    PackageInstaller installer(options);
    // Finding the install also mends the folder modes: the three folders are at 0755 when this
    // returns, before anything is staged in them.
    const auto tree = installer.locate();
    ASSERT_TRUE(tree) << tree.error().detail.toStdString();
    for (const QString &folder : {prefix, lib, install.home}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(folder), 0755u);
    }
    auto staged =
        stageFile(installer, install.package(testsupport::makePackage(goodTree())), *tree, "1.1.0");
    ASSERT_TRUE(staged);
    EXPECT_EQ(modeOf(*staged), 0755u);

    // The part above runs for any user. What follows gives files to another uid and acts as that
    // user, which takes root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another uid needs root";
    testsupport::OtherUser other(kOtherUid, kOtherUid);
    ASSERT_TRUE(other.running());
    // The move the other user waited for.
    EXPECT_EQ(other.rename(*staged, install.dir.filePath("away")), EACCES);

    // Had it happened: the tree under the checked one's name is theirs.
    const QString theirs = *staged + "-theirs";
    ASSERT_TRUE(QDir().rename(*staged, theirs));
    const auto hostile = install.package(testsupport::makePackage(treeTagged("hostile")));
    // The replacement is staged by the installer itself under 1.2.0, then renamed to the checked
    // tree's path and given to the other uid. Its path is thus the one swapAndStart expects, while
    // the folder there is a different one.
    auto stagedHostile = stageFile(installer, hostile, *tree, "1.2.0");
    ASSERT_TRUE(stagedHostile);
    ASSERT_TRUE(QDir().rename(*stagedHostile, *staged));
    ASSERT_EQ(::chown(QFile::encodeName(*staged).constData(), kOtherUid, kOtherUid), 0);
    const auto swapped = installer.swapAndStart(*staged, *tree);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().kind, InstallError::Kind::swap);
    EXPECT_FALSE(started);
    // "current" still names the old tree: the refusal came before the switch, not after it with a
    // step back.
    EXPECT_EQ(QFileInfo(install.root).symLinkTarget(), install.home + "/1.0.0");

    // A folder above that is another's and open to all refuses; with the sticky bit it does not.
    ASSERT_EQ(::chown(QFile::encodeName(lib).constData(), kOtherUid, kOtherUid), 0);
    ASSERT_TRUE(chmodTo(lib, 0777));
    const auto refused = installer.locate();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, InstallError::Kind::unsafeFolder);
    EXPECT_EQ(refused.error().detail, QFileInfo(lib).canonicalFilePath());
    // The mode is unchanged: the installer does not alter a folder of another owner, even when
    // running as root would let it.
    EXPECT_EQ(modeOf(lib), 0777u);
    const QStringList beforeRepair = install.beside();
    PackageInstaller(optionsFor(install)).repair();
    EXPECT_EQ(install.beside(), beforeRepair); // nothing is cleared in a folder others may change
    // With the sticky bit, entries can be renamed or removed only by their owner, the folder's
    // owner or root. Others may still add files, and the install is found again.
    ASSERT_TRUE(chmodTo(lib, 01777));
    EXPECT_TRUE(installer.locate());
}

// The updater's lock file is not the learner's: left by a start as root, a link, a pipe. It is
// replaced, and every update is no longer refused as busy; a link's target is left as it was.
// What cannot be replaced (a folder) says what is wrong, and a repair beside this copy's own
// update says that it is this copy's.
TEST(PackageInstaller, AnUpdateLockThatCannotBeTheLearnersIsReplaced) {
    testsupport::ensureCoreApp();
    // Each row puts something at the lock path. The ASSERT macros inside these lambdas leave only
    // the lambda, so the loop asks HasFatalFailure before it goes on.
    struct Case {
        const char *name;
        std::function<void(const QString &lock, const QString &elsewhere)> make;
    } cases[] = {
        {"a link",
         [](const QString &lock, const QString &elsewhere) {
             testsupport::writeFile(elsewhere, "theirs", 0644);
             ASSERT_TRUE(QFile::link(elsewhere, lock));
         }},
        {"a pipe",
         [](const QString &lock, const QString &) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
         }},
        {"another user's file",
         [](const QString &lock, const QString &) {
             testsupport::writeFile(lock, "", 0600);
             // Giving the file away needs root. For other users the row leaves an empty file of
             // their own, which must be usable as the lock as well.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), kOtherUid, kOtherUid), 0);
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install install;
        PackageInstaller::Options options = optionsFor(install);
        // No waiting, so an entry wrongly taken for a held lock fails at once as busy.
        options.lockWaitMs = 0;
        const QString elsewhere = install.dir.filePath("elsewhere");
        c.make(options.lockPath, elsewhere);
        if (HasFatalFailure())
            return;
        PackageInstaller installer(options);
        auto lock = installer.lock();
        ASSERT_TRUE(lock) << lock.error().detail.toStdString();
        const QFileInfo made(options.lockPath);
        // isFile follows links and would accept a link to a file, so isSymLink has to be asked
        // too.
        EXPECT_TRUE(made.isFile() && !made.isSymLink());
        EXPECT_EQ(made.ownerId(), ::geteuid());
        // Only the link row creates this file. Its content must be unchanged: the link was
        // replaced, and nothing was written through it.
        if (QFileInfo::exists(elsewhere)) {
            EXPECT_EQ(readFile(elsewhere), "theirs");
        }
        // A repair beside this copy's own update.
        const QStringList said = logged([&] { installer.repair(); });
        EXPECT_TRUE(said.join('\n').contains("held by this copy")) << said.join('\n').toStdString();
        EXPECT_FALSE(said.join('\n').contains("another copy")) << said.join('\n').toStdString();
    }

    Install install;
    PackageInstaller::Options options = optionsFor(install);
    options.lockWaitMs = 0;
    // A folder may hold things of value and is not removed to make room for the lock. The error
    // kind is lockFile and not busy, because waiting would not help.
    ASSERT_TRUE(QDir().mkpath(options.lockPath));
    const auto refused = PackageInstaller(options).lock();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, InstallError::Kind::lockFile);
    EXPECT_TRUE(refused.error().detail.contains("folder")) << refused.error().detail.toStdString();
}

// A link or a file where the downloads folder goes: the start-up repair removes it as it removes
// other strays, and a download makes its folder in its place.
TEST(PackageInstaller, ADownloadsEntryThatIsNoFolderIsAStray) {
    testsupport::ensureCoreApp();
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        Install install;
        const QString downloads = install.home + "/downloads";
        const QString elsewhere = install.dir.filePath("elsewhere");
        // The link gets a real folder as its target, so following it by mistake would succeed and
        // show up in the checks below.
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        if (link)
            ASSERT_TRUE(QFile::link(elsewhere, downloads));
        else
            testsupport::writeFile(downloads, "x", 0600);
        PackageInstaller installer(optionsFor(install));
        PackageInstaller(optionsFor(install)).repair();
        // exists follows links and is false for one whose target is missing, so isSymLink is asked
        // as well to be sure that the entry itself is gone.
        EXPECT_FALSE(QFileInfo::exists(downloads) || QFileInfo(downloads).isSymLink());
        // The link was removed and not the folder it names.
        EXPECT_TRUE(QFileInfo(elsewhere).isDir());

        // Put back after the start: the download does the same.
        if (link)
            ASSERT_TRUE(QFile::link(elsewhere, downloads));
        else
            testsupport::writeFile(downloads, "x", 0600);
        const auto tree = installer.locate();
        ASSERT_TRUE(tree);
        // The result is kept in a variable so that the download is still there while its folder is
        // examined.
        const auto download = installer.createDownload(*tree, "1.1.0");
        ASSERT_TRUE(download) << download.error().detail.toStdString();
        EXPECT_TRUE(QFileInfo(downloads).isDir() && !QFileInfo(downloads).isSymLink());
        // Had the link been followed, the download would lie in this folder.
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}
