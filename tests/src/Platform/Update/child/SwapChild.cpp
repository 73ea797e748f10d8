// One update's swap in a process of its own, for the tests that kill it: takes the updater's
// lock, says "ready", waits for a line on its input, then swaps.
//   update-swap-child <launcher> <staged tree> <lock file>
#include "Platform/Update/PackageInstaller.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 4)
        return 2;
    platformupdate::PackageInstaller::Options options;
    options.programPath = QString::fromLocal8Bit(argv[1]);
    options.lockPath = QString::fromLocal8Bit(argv[3]);
    options.start = [](const QString &, const QStringList &) { return true; };
    options.lockWaitMs = 0;
    const platformupdate::PackageInstaller installer(options);
    const auto lock = installer.lock();
    const auto tree = installer.locate();
    if (!lock || !tree)
        return 3;
    std::puts("ready");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 4;
    return installer.swapAndStart(QString::fromLocal8Bit(argv[2]), *tree) ? 0 : 5;
}
