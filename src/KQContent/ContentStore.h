// Reads named content files (catalogs, lesson packs) through one read function and decodes
// them. Names are checked before any reader sees them.
#pragma once

#include "KQContent/Catalog.h"
#include "KQContent/LessonPack.h"
#include "KQContent/PackStore.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kqcontent {

// File name (a relative path, may hold "/") to bytes; throws ContentError on failure.
using ContentReader = std::function<QByteArray(const QString &name)>;

struct ContentStore {
    ContentReader read;

    // Reads root/name from a plain folder; the name must pass `safeName` and the resolved file
    // must stay inside the root (symbolic links included).
    static ContentStore folder(const QString &root);

    // Tries the readers in order: the first that gives bytes wins; a failing reader is passed
    // over, except the last, whose error is what the caller sees. No readers: no store.
    static std::optional<ContentStore> compose(std::vector<ContentReader> readers);

    // The application's readers, in order: the sealed pack store when there is one (a pack key
    // exists), then a plain folder: `contentFolder` when it exists, otherwise the application's
    // resource folder of plain packs when that exists.
    static std::vector<ContentReader> appReaders(const std::optional<PackStore> &packs,
                                                 const QString &contentFolder,
                                                 const QString &resourcePacksFolder);

    // Reads "<name>.json" as a Catalog; throws the read or decoding error.
    Catalog catalog(const QString &name) const;
    // Reads "lessons/<id>.json" as a LessonPack; throws the read or decoding error.
    LessonPack lesson(const QString &id) const;
};

} // namespace kqcontent
