#pragma once
// The room kept for a side file on a disk that outlives the session: a file of the room's size,
// blank, written out from the start, so that the batch of a session that ends on a full disk can
// be written over it in place and take its name. The room and every file written over in place
// are opened as strictly as side files are read: never through a link, a regular file of this
// user with no other name; anything else at the room's name is moved aside.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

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
// Keeps the room at `path`: anything but a regular file of this user with no other name is moved
// aside first; a room that is not blank, or smaller than `bytes`, is written out blank.
Kept keep(const QString &path, std::size_t bytes, const std::string &storePath);

// Writes `text` over the file at `file` in place, never growing it, blanks what follows it when
// `blankRest`, waits for the disk and renames the file to `path`. The path that now holds the
// text (`file` when the rename failed); empty when nothing was written.
std::string writeOver(const QString &file, const QString &path, const std::string &text,
                      bool blankRest);

} // namespace app::sideroom
