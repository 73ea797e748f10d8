#pragma once
// The side files of the store's writer: what a run kept because the store refused it to the last,
// for the next start. One JSON object a line, so that a damaged line loses only itself: a header
// (the batch's id, its store, when it was written, the batches it took in, how many parts and
// turns follow and how many turns it had no room for), then the patch part by part ({"part": …}),
// then the turns one by one ({"turn": …}). A file written over a room keeps the room's size:
// blanks follow its last line. A later batch may be written into those blanks, after the text
// before it, which stays whole: its header carries the batches before it, and its turns are only
// those they do not hold; the file stands for the last batch that reads, with the parts and turns
// of all of them. A file of an older writer holds the whole batch in one object.
//
// Everything here reads side files as outside input, with the checked JSON readers: whole numbers
// in range, counts not negative and never more than a file under the cap could hold, ids of the
// form the writer makes, each turn as the writer writes it. A line that fails is a damaged line.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Learner/AppTypes/AttemptRecord.h"
#include "Learner/LocalDB/SavePatch.h"

namespace app::sidefile {

// Files larger than this are not read: the writer's own batches stay far below it.
constexpr qint64 kCap = qint64(64) << 20;
// No line the writer writes is shorter than these, so no file under the cap holds more.
constexpr std::size_t kShortestTurnLine = 100;
constexpr std::size_t kShortestPartLine = 16;
constexpr std::size_t kMaxTurns = std::size_t(kCap) / kShortestTurnLine;
constexpr std::size_t kMaxParts = std::size_t(kCap) / kShortestPartLine;

// Names of a store's files: "unsaved-<digest>-<id>.json" for a batch, "room-<digest>" for the
// room kept for one, and "unsaved-<digest>-<id>.<turns>.lost", an empty file, for a batch that
// only a folder gone after the session took (the next start tells its turns as lost).
QString prefix(const std::string &storePath);
QString fileName(const std::string &storePath, const std::string &id);
QString roomName(const std::string &storePath);
QString noteName(const std::string &storePath, const std::string &id, std::size_t turns);
inline constexpr const char *kSuffix = ".json";
inline constexpr const char *kNoteSuffix = ".lost";

// A new batch id, and whether `id` has the form of one (a UUID in lower case, no braces).
std::string newId();
bool isId(std::string_view id);

struct Header {
    std::string id;
    std::string store;
    std::int64_t at = 0; // ms since 1970
    std::vector<std::string> carries;
    std::size_t parts = 0;
    std::size_t turns = 0;
    std::size_t lost = 0; // turns its writer had no room for
};

// A turn, a part and the whole file as the writer writes them, each line ending in "\n". The file
// holds `parts` (lines) and the first `kept` of `turns` (lines); its header the counts.
nlohmann::ordered_json turnJson(const apptypes::AttemptRecord &turn);
std::string turnLine(const apptypes::AttemptRecord &turn);
std::string partLine(const localdb::SavePatch &part);
std::string text(Header header, const std::vector<std::string> &parts,
                 const std::vector<std::string> &turns, std::size_t kept);

// The first line of a file when it is a header of the store at `storePath`.
std::optional<Header> storeHeader(std::string_view line, const std::string &storePath);

// One side file as read.
struct Read {
    std::optional<Header> header; // none: its first line did not read as one
    bool otherStore = false;      // its header names another store: nothing of it may be used
    localdb::SavePatch patch;
    std::size_t parts = 0; // parts read
    std::vector<apptypes::AttemptRecord> turns;
    std::size_t badLines = 0;
    std::size_t repeated = 0; // turn lines that repeat one read before (same item, step, time)

    // Everything the header says was written read, and nothing else.
    bool complete() const;
    // Turns written there that did not read (a line that repeats one read before is none of
    // them); none when that cannot be counted (no header, or more read than the header says).
    std::optional<std::size_t> lostTurns() const;
};

// Reads `text`, the bytes of a side file, line by line. Asks `stopped` at each line and inside
// long ones, and gives up once it says so (what is read then is incomplete).
Read read(std::string_view text, const std::string &storePath,
          const std::function<bool()> &stopped = {});

} // namespace app::sidefile
