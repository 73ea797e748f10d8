#pragma once
// The room kept for a side file on a disk that outlives the session: a file of the room's size,
// blank, written out from the start, so that the batch of a session that ends on a full disk can
// be written over it in place and take its name. The room and every file written over in place
// are opened as strictly as side files are read: never through a link, a regular file of this
// user with no other name; anything else at the room's name is moved aside.

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "App/Coordinator/SideFileFormat.h"

namespace app::sideroom {

// A regular file of this user (and with `oneName`, with no other name).
bool ownRegular(const struct stat &st, bool oneName);

// The header of the store at `storePath` when it is the first line of the open file `fd`.
std::optional<sidefile::Header> batchIn(int fd, const std::string &storePath);

enum class Kept {
    kept,       // a blank room of at least `bytes`
    holdsBatch, // the room holds a batch its writer had no time to name: left for the reader
    none,       // no room (the disk refused it, or the folder)
};
// Keeps the room at `path`. A room of this user with another name (a copy of the folder made
// with hard links) is left to the reader when it holds a batch, else its name is removed (the
// copy keeps its own) and the room made anew; anything else but a regular file of this user is
// moved aside. A room that is not blank, or smaller than `bytes`, is written out blank. Rooms an
// earlier start moved aside that hold no batch are removed.
Kept keep(const QString &path, std::size_t bytes, const std::string &storePath);

// Rooms of `room` an earlier start moved aside ("<room>….unreadable") that hold a batch of the
// store at `storePath`.
std::vector<QString> asideWithBatch(const QString &room, const std::string &storePath);

// Writes `text` over the file at `file` in place, never growing it, blanks what follows it when
// `blankRest`, waits for the disk and renames the file to `path`. The path that now holds the
// text (`file` when the rename failed); empty when nothing was written.
std::string writeOver(const QString &file, const QString &path, const std::string &text,
                      bool blankRest);

// Writes the text `after` makes of the file's text into the blanks that follow that text in the
// file at `file`, which stays as it was; waits for the disk and renames the file to `path`. The
// text before is whole lines; `after` gives nothing to refuse. The path that now holds both (as
// `writeOver`); empty when nothing was written (the blanks are too few, or the file is not one
// the writer wrote).
std::string writeAfter(const QString &file, const QString &path,
                       const std::function<std::string(std::string_view before)> &after);

} // namespace app::sideroom
