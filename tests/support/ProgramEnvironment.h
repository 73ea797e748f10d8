// The environment for the program's own executable started by a test: its home and XDG folders
// in `home`, drawn offscreen, not under a test host.
#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace testsupport {

inline QProcessEnvironment programEnvironment(const QTemporaryDir &home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XCTestConfigurationFilePath"));
    return env;
}

} // namespace testsupport
