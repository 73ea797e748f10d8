#include "Foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned modeOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

void make(const QString &path, unsigned mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(PrivateFiles, AFolderIsMadeOrMendedToTheOwnerAlone) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath("a/b/Quenwick");
    ASSERT_TRUE(foundation::makePrivateFolder(fresh));
    EXPECT_EQ(modeOf(fresh), 0700u);

    const QString old = dir.filePath("old");
    ASSERT_TRUE(QDir().mkdir(old));
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0755), 0);
    ASSERT_TRUE(foundation::makePrivateFolder(old));
    EXPECT_EQ(modeOf(old), 0700u);

    EXPECT_FALSE(foundation::makePrivateFolder("/proc/quenwick-cannot-be-made"));
}

TEST(PrivateFiles, MendingTakesOthersRightsFromWhatIsDirectlyInTheFolder) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString outside = dir.filePath("outside.txt");
    ASSERT_TRUE(QDir().mkpath(data + "/packs"));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data + "/packs").constData(), 0755), 0);
    make(data + "/vocab.sqlite", 0644);
    make(data + "/funnel-queue.json", 0664);
    make(data + "/tool", 0755);
    make(outside, 0644);
    ASSERT_TRUE(QFile::link(outside, data + "/link"));

    foundation::mendPrivateFolder(data);
    struct Case {
        const char *path;
        unsigned mode;
    } cases[] = {
        {"", 0700},      {"/packs", 0700}, {"/vocab.sqlite", 0600}, {"/funnel-queue.json", 0600},
        {"/tool", 0700},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(modeOf(data + c.path), c.mode);
    }
    // A link's target is not the folder's to change.
    EXPECT_EQ(modeOf(outside), 0644u);
}

TEST(PrivateFiles, FilesWrittenThroughQtAreTheOwnersAlone) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.json");
    const QString rewritten = dir.filePath("rewritten.json");
    const QString appended = dir.filePath("log.jsonl");
    make(rewritten, 0644);
    for (const QString &path : {saved, rewritten}) {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(foundation::makePrivate(file));
        file.write("{}");
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(modeOf(path), 0600u) << path.toStdString();
    }
    QFile log(appended);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_TRUE(foundation::makePrivate(log));
    log.close();
    EXPECT_EQ(modeOf(appended), 0600u);
}

} // namespace
