// Update packages for tests: gzip tars with chosen members (unsafe ones included), Ed25519
// release keys made fresh for each test, and a small stand-in program that notes its start.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace testsupport {

struct PackageMember {
    enum class Type { file, dir, symlink, hardlink, device, fifo };
    QString path{};
    Type type = Type::file;
    QByteArray content{};
    QString link{}; // target of a symlink or hardlink
    int mode = 0644;
    qint64 hole = 0; // a file's bytes before `content` that the tar leaves out (a sparse member)
};

// A gzip tar of `members`, in order.
QByteArray makePackage(const std::vector<PackageMember> &members);

QString sha256Hex(const QByteArray &data);

// A fresh Ed25519 key pair.
class ReleaseKey {
public:
    ReleaseKey();
    ~ReleaseKey();
    ReleaseKey(const ReleaseKey &) = delete;
    ReleaseKey &operator=(const ReleaseKey &) = delete;

    // 32 raw bytes.
    QByteArray publicKey() const;
    // Base64 signature of `text`.
    QString sign(const QByteArray &text) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

// A shell script for "bin/quenwick": writes its arguments, one a line, to "ran" in the folder
// above its own (links followed), then `tag` to "version" there.
QByteArray standInProgram(const QByteArray &tag);

// The members of a good package: the stand-in program tagged "new", the install marker and
// "share/quenwick/new.txt".
std::vector<PackageMember> newTree();

// A temporary prefix holding an install as the install rules lay it out: the tree "1.0.0" in
// "lib/quenwick" with the stand-in program tagged "old" in "bin/quenwick", the install marker
// and "share/quenwick/old.txt"; the link "current" to it; the launcher "bin/quenwick".
struct TemporaryInstall {
    TemporaryInstall();

    QTemporaryDir dir;
    QString home;    // "lib/quenwick"
    QString root;    // its link "current"
    QString program; // the launcher

    // Writes `bytes` to "package.tar.gz" in the prefix; returns its path.
    QString package(const QByteArray &bytes) const;
    // The names in the home, sorted; a link as "name -> target".
    QStringList beside() const;
};

bool writeFile(const QString &path, const QByteArray &bytes, int mode = 0644);
QByteArray readFile(const QString &path);

} // namespace testsupport
