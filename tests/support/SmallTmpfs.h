// A real small disk for tests of what a full disk does: a tmpfs of a few hundred KiB or MiB
// mounted over a folder while alive (where this process may mount one), that can be filled to its
// last byte.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

struct SmallTmpfs {
    std::string at;
    std::string filler;
    bool mounted = false;

    explicit SmallTmpfs(const QString &folder, const char *size = "512k")
        : at(folder.toStdString()), filler(at + "/filler"),
          mounted(::mount("tmpfs", at.c_str(), "tmpfs", 0,
                          (std::string("size=") + size + ",mode=0700").c_str()) == 0) {}
    ~SmallTmpfs() {
        if (mounted)
            ::umount2(at.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    // Full: every byte taken (files can still be made, but not grown); not full: as before.
    void setFull(bool full) const {
        if (!full) {
            ::unlink(filler.c_str());
            return;
        }
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        for (std::size_t size : {block.size(), std::size_t(1)})
            while (::write(fd, block.data(), size) > 0) {
            }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
};

} // namespace testsupport
