/*
 * Builds content readers and decodes what they return. A folder reader resolves a checked name to
 * a real file inside its root, compose chains several readers into one that falls back in order,
 * and appReaders supplies the application's chain. catalog and lesson only add the path and
 * suffix, so their names pass through the same read function.
 */
#include "KQContent/ContentStore.h"

#include "KQContent/ContentError.h"
#include "KQContent/SafeName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kqcontent {

namespace {

void checkName(const QString &name) {
    if (!safeName(name))
        throw ContentError(ContentError::Kind::InvalidNameRead,
                           QStringLiteral("refused content name: %1").arg(name));
}

} // namespace

ContentStore ContentStore::folder(const QString &root) {
    return {[root](const QString &name) -> QByteArray {
        checkName(name);
        // Both paths are made canonical, with symbolic links and ".." resolved, so that the prefix
        // comparison below works on real locations.
        const QString rootPath = QFileInfo(root).canonicalFilePath();
        const QFileInfo file(QDir(root).filePath(name));
        const QString filePath = file.canonicalFilePath(); // empty when missing
        if (rootPath.isEmpty() || filePath.isEmpty())
            throw ContentError(ContentError::Kind::FileSystem,
                               QStringLiteral("no such content file: %1").arg(name));
        // The added slash matters: with root /data/packs, the file /data/packs-old/a.json shares
        // the bare prefix but is refused.
        if (!filePath.startsWith(rootPath + QLatin1Char('/')))
            throw ContentError(ContentError::Kind::InvalidNameRead,
                               QStringLiteral("content file outside its folder: %1").arg(name));
        QFile f(filePath);
        if (!f.open(QIODevice::ReadOnly))
            throw ContentError(ContentError::Kind::FileSystem,
                               QStringLiteral("cannot read %1: %2").arg(name, f.errorString()));
        QByteArray bytes = f.readAll();
        // readAll reports no failure itself, so without this check a broken read would pass for a
        // short or empty file.
        if (f.error() != QFileDevice::NoError)
            throw ContentError(ContentError::Kind::FileSystem,
                               QStringLiteral("cannot read %1: %2").arg(name, f.errorString()));
        return bytes;
    }};
}

std::optional<ContentStore> ContentStore::compose(std::vector<ContentReader> readers) {
    if (readers.empty())
        return std::nullopt;
    return ContentStore{[readers = std::move(readers)](const QString &name) -> QByteArray {
        checkName(name);
        // Stops before the last reader, whose error must reach the caller; with a single reader
        // the loop does not run. Exceptions other than ContentError are not passed over and end
        // the search at once.
        for (std::size_t i = 0; i + 1 < readers.size(); ++i) {
            try {
                return readers[i](name);
            } catch (const ContentError &) {
                // passed over: the next reader may have it
            }
        }
        return readers.back()(name);
    }};
}

std::vector<ContentReader> ContentStore::appReaders(const std::optional<PackStore> &packs,
                                                    const QString &contentFolder,
                                                    const QString &resourcePacksFolder) {
    std::vector<ContentReader> readers;
    // The lambda holds its own copy of the store, so the reader does not depend on the caller's
    // optional staying alive.
    if (packs)
        readers.push_back([store = *packs](const QString &name) { return store.read(name); });
    // The folders are tested once, here, and at most one is added. With no store and no folder the
    // list is empty, for which compose gives no store.
    if (!contentFolder.isEmpty() && QFileInfo(contentFolder).isDir())
        readers.push_back(folder(contentFolder).read);
    else if (!resourcePacksFolder.isEmpty() && QFileInfo(resourcePacksFolder).isDir())
        readers.push_back(folder(resourcePacksFolder).read);
    return readers;
}

Catalog ContentStore::catalog(const QString &name) const {
    return Catalog::fromJson(read(name + QStringLiteral(".json")));
}

LessonPack ContentStore::lesson(const QString &id) const {
    return LessonPack::fromJson(read(QStringLiteral("lessons/") + id + QStringLiteral(".json")));
}

} // namespace kqcontent
