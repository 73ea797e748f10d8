#pragma once
// Decoded lesson packs kept by file and reader, so that the pages' unit queries do not read and
// decode (and for sealed packs, open) a pack for every unit on every refresh. The owner drops it
// whenever what the readers return may have changed (a download, an absorbed lesson).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "KQContent/ContentStore.h"
#include "KQContent/LessonPack.h"

namespace app {

class PackCache {
public:
    // As findPack (LessonSource.h), each file decoded at most once per reader until cleared. A
    // file a reader cannot give or decode is remembered as such too.
    std::shared_ptr<const kqcontent::LessonPack>
    find(const std::string &lessonID, const std::optional<std::string> &unitID,
         const std::vector<kqcontent::ContentReader> &readers);
    void clear() { packs_.clear(); }
    size_t size() const { return packs_.size(); }

private:
    // (file, reader index) -> the decoded pack, or null when that reader has none.
    std::map<std::pair<QString, size_t>, std::shared_ptr<const kqcontent::LessonPack>> packs_;
};

} // namespace app
