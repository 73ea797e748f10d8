/*
 * Checks on real files in a temporary folder that the helpers leave folders at 0700 and files at
 * 0600, the owner's alone. Most entries start with wider modes, a helper runs, and the modes are
 * read back from the file system. Beside the entries to be changed stand others that must keep
 * their modes, among them the targets of symbolic links. That second half matters as much as the
 * first: a helper that tightened too much would lock others out of shared folders.
 */
#include "Foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link is not followed to its target. The mask drops the file type but keeps the
// setuid, setgid and sticky bits, so a stray one fails the comparison. A missing entry gives 0,
// which matches no mode expected here.
unsigned modeOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The mode is set by chmod after the file is closed, because the umask would cut down one given at
// creation. A failed ASSERT leaves only this helper; the calling test goes on.
void make(const QString &path, unsigned mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(PrivateFiles, OnlyTheFoldersMadeHereAreTheOwnersAlone) {
    QTemporaryDir dir;
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0775), 0);
    // Neither a nor b exists yet, so the call has to make three levels, and each of them must come
    // out private, not just the last.
    const QString fresh = shared + "/a/b/Quenwick";
    ASSERT_TRUE(foundation::makePrivateFolder(fresh));
    for (const QString &made : {shared + "/a", shared + "/a/b", fresh}) {
        SCOPED_TRACE(made.toStdString());
        EXPECT_EQ(modeOf(made), 0700u);
    }
    // A folder that was there keeps its rights.
    ASSERT_TRUE(foundation::makePrivateFolder(shared));
    EXPECT_EQ(modeOf(shared), 0775u);

    make(dir.filePath("file"), 0644);
    EXPECT_FALSE(foundation::makePrivateFolder(dir.filePath("file")));
    // /proc takes no new folders, not even from root, so this fails whoever runs the test.
    EXPECT_FALSE(foundation::makePrivateFolder("/proc/quenwick-cannot-be-made"));
}

TEST(PrivateFiles, MendingTakesOthersRightsFromTheNamedEntriesOnly) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString outside = dir.filePath("outside.txt");
    ASSERT_TRUE(QDir().mkpath(data + "/packs"));
    ASSERT_TRUE(QDir().mkpath(data + "/team"));
    // The empty name stands for the data folder itself.
    for (const char *folder : {"", "/packs", "/team"})
        ASSERT_EQ(::chmod(QFile::encodeName(data + folder).constData(), 0775), 0);
    make(data + "/vocab.sqlite", 0644);
    make(data + "/funnel-queue.json", 0664);
    make(data + "/notes.txt", 0664);
    make(outside, 0644);
    ASSERT_TRUE(QFile::link(outside, data + "/link"));

    // A name with no entry behind it and a name that is a link are both passed on purpose: the
    // first must not stop the others from being mended, the second must not lead to its target.
    foundation::mendPrivateEntries(
        data, {"packs", "vocab.sqlite", "funnel-queue.json", "link", "missing.json"});
    struct Case {
        const char *path;
        unsigned mode;
    } cases[] = {
        {"/packs", 0700},
        {"/vocab.sqlite", 0600},
        {"/funnel-queue.json", 0600},
        // Not the program's: the folder itself and what others keep in it.
        {"", 0775},
        {"/team", 0775},
        {"/notes.txt", 0664},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(modeOf(data + c.path), c.mode);
    }
    // A link's target is not the folder's to change.
    EXPECT_EQ(modeOf(outside), 0644u);

    // The program's own folder: everything directly in it, and nothing deeper.
    make(data + "/team/deeper.txt", 0644);
    // The list can be empty here: data is a real folder, so everything directly in it is mended
    // without being named.
    foundation::mendPrivateFolder(data, {});
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(data + "/team"), 0700u);
    EXPECT_EQ(modeOf(data + "/notes.txt"), 0600u);
    EXPECT_EQ(modeOf(data + "/team/deeper.txt"), 0644u);
    EXPECT_EQ(modeOf(outside), 0644u);
}

TEST(PrivateFiles, FilesWrittenThroughQtAreTheOwnersAlone) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.json");
    const QString rewritten = dir.filePath("rewritten.json");
    const QString appended = dir.filePath("log.jsonl");
    make(rewritten, 0644);
    for (const QString &path : {saved, rewritten}) {
        // QSaveFile writes to a temporary file and moves it over the path on commit. The rights
        // therefore have to be set between open and commit, and the 0644 of the file being
        // replaced must not come back.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(foundation::makePrivate(file));
        file.write("{}");
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(modeOf(path), 0600u) << path.toStdString();
    }
    // A plain QFile works on the final path, so the new rights show there without a commit.
    QFile log(appended);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_TRUE(foundation::makePrivate(log));
    log.close();
    EXPECT_EQ(modeOf(appended), 0600u);
}

// A folder the learner linked elsewhere: only the program's own files in it are mended, through
// descriptors that follow no link; the folder and the rest of what it holds keep their rights.
TEST(PrivateFiles, ALinkedFolderHasOnlyTheProgramsOwnFilesMended) {
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("elsewhere");
    const QString outside = dir.filePath("outside.txt");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    make(elsewhere + "/vocab.sqlite", 0644);
    make(elsewhere + "/notes.txt", 0644);
    make(outside, 0644);
    ASSERT_TRUE(QFile::link(outside, elsewhere + "/self-rate.jsonl"));
    const QString linked = dir.filePath("Quenwick");
    ASSERT_TRUE(QFile::link(elsewhere, linked));

    // self-rate.jsonl is on the list but is itself a link, so its target stays at 0644. notes.txt
    // is a plain file but not on the list, so it keeps its mode too.
    foundation::mendPrivateFolder(linked, {"vocab.sqlite", "self-rate.jsonl"});
    EXPECT_EQ(modeOf(elsewhere + "/vocab.sqlite"), 0600u);
    EXPECT_EQ(modeOf(elsewhere + "/notes.txt"), 0644u);
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    EXPECT_EQ(modeOf(outside), 0644u);
}

} // namespace
