/*
 * Answers pack lookups from a map keyed by file and reader index, reading and decoding only on the
 * first request for a key. The key holds a reader's position, not the reader itself, so callers
 * must pass the same readers in the same order until clear is called.
 */
#include "App/Coordinator/PackCache.h"

#include <algorithm>

#include "App/Coordinator/ContentIds.h"

namespace app {

std::shared_ptr<const kqcontent::LessonPack>
PackCache::find(const std::string &lessonID, const std::optional<std::string> &unitID,
                const std::vector<kqcontent::ContentReader> &readers) {
    if (!isSafeId(lessonID))
        return nullptr;
    const QString unit = unitID ? QString::fromStdString(*unitID) : QString();
    for (const std::string &name : {lessonID + "-full", lessonID}) {
        const QString file = QString::fromStdString("lessons/" + name + ".json");
        for (size_t i = 0; i < readers.size(); ++i) {
            // A new slot starts as a null pointer and stays null if the read or decode throws, so
            // later calls skip that reader without trying again.
            auto [slot, fresh] = packs_.try_emplace({file, i});
            if (fresh) {
                try {
                    slot->second = std::make_shared<const kqcontent::LessonPack>(
                        kqcontent::LessonPack::fromJson(readers[i](file)));
                } catch (const std::exception &) {
                    // the next reader may have it
                }
            }
            const auto &pack = slot->second;
            // The caller shares ownership, so a returned pack outlives a clear.
            if (pack && (!unitID || std::any_of(pack->units.begin(), pack->units.end(),
                                                [&](const auto &u) { return u.id == unit; })))
                return pack;
        }
    }
    return nullptr;
}

} // namespace app
