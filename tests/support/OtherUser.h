// Another local user, for tests of what the program leaves open to the others on the machine: a
// child process under another uid and group that, on request, opens a file for writing and
// writes over its start, or renames a file or folder, as someone watching the program's files
// would. Only root can make one.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <memory>

namespace testsupport {

class OtherUser {
public:
    // A child under `uid` whose one group is `gid`; none (not running()) when this process may
    // not change its user.
    OtherUser(uid_t uid, gid_t gid);
    ~OtherUser();
    OtherUser(const OtherUser &) = delete;
    OtherUser &operator=(const OtherUser &) = delete;

    bool running() const { return pid_ > 0; }
    // Opens `path` for writing as that user (without creating it) and writes `bytes` over its
    // start: 0 when all of them went, else the errno of the step that failed; -1 when the child
    // does not answer.
    int overwrite(const QString &path, const QByteArray &bytes);
    // Renames `from` to `to` as that user: 0, or the errno; -1 when the child does not answer.
    int rename(const QString &from, const QString &to);

private:
    int ask(unsigned op, const QString &path, const QByteArray &bytes);

    std::unique_ptr<char[]> path_; // the child's buffers, made before it forks
    std::unique_ptr<char[]> bytes_;
    pid_t pid_ = -1;
    int socket_ = -1;
};

} // namespace testsupport
