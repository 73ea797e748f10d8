#pragma once
// Reads back the side files earlier runs kept (see SideFileFormat.h), as outside input: only
// regular files of this user up to the cap, line by line. A batch is known by the id in its
// header, so copies under other names are one batch; what reads is carried to the store, what
// does not is counted and kept aside in a folder that outlives the session, and a note that a
// batch reached only a folder gone after its session tells its turns as lost.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Learner/AppTypes/AttemptRecord.h"
#include "Learner/LocalDB/SavePatch.h"

namespace app {

// A batch an earlier run kept in side files.
struct SideBatch {
    std::vector<std::string> ids;   // its own and those of the batches it took in
    std::vector<std::string> files; // removed once the batch is written
    std::vector<std::string> aside; // copies that did not read whole: moved aside once written
    std::vector<std::string> notes; // notes about it: removed once it is written
    localdb::SavePatch patch;
    std::vector<apptypes::AttemptRecord> turns;
};

// What the side files of a store hold, and what of them did not read.
struct SideFiles {
    std::vector<SideBatch> batches; // oldest first
    std::size_t lostTurns = 0;      // turns written there that do not read, or left out of them
    bool lost = false;              // something did not read: turns, changes or a whole file
    bool uncounted = false;         // some of what was lost cannot be counted
    std::string keptIn;             // a folder where what did not read is kept; empty: none
    std::vector<std::string> told;  // notes of lost batches: removed once the loss is told
};

struct SideReading {
    std::vector<std::string> folders{}; // where the writer keeps them, in its order
    std::string sessionFolder{};        // the one of them gone after the session; empty: none
    std::string storePath{};            // whose files
    // The store took the batch `id` already.
    std::function<bool(const std::string &id)> applied{};
    // Asked at each file, each line and inside long lines: once true, the read gives up, with
    // nothing.
    std::function<bool()> stopped{};
};

// The side batches of the store, oldest first, each once however many copies it has and
// whatever they are called. Each folder's room is read too when it holds a batch (its writer
// was stopped before giving it the batch's name). A batch `applied` knows, or that another one
// took in, has its files removed; a file of which nothing can be used (another store's, over
// the cap, not a regular file of this user, nothing reads) is moved aside at once, one that
// read in part once its batch is written.
SideFiles readSideFiles(const SideReading &reading);

// Folders of `folders` that outlive the session, the most lasting first (the writer keeps the
// config folder's last).
std::vector<std::string> lastingFolders(const std::vector<std::string> &folders,
                                        const std::string &sessionFolder);

void removeSideFiles(const std::vector<std::string> &files);
// Renames each file beside itself with ".unreadable", so that it is kept but not read again.
void moveSideFilesAside(const std::vector<std::string> &files);

} // namespace app
