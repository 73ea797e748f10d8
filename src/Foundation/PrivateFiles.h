// A learner's files are theirs alone: what the program makes in its data folder is 0600 (files)
// or 0700 (folders), set when it is made and mended at start for files an older version left
// readable by others. What the program did not make (a folder the learner chose, the files of
// others in it) keeps its rights.
#pragma once

#include <QString>
#include <QStringList>

class QFileDevice;

namespace foundation {

// Creates `folder` and the missing folders above it, each for its owner alone (0700); folders
// that were there keep their rights. False when `folder` does not exist after.
bool makePrivateFolder(const QString &folder);

// Takes the group's and others' rights from `path`, a file or folder the program made, through a
// descriptor that does not follow its last part: a link, what is not the learner's, and whatever
// lies below a folder, is left alone.
void mendPrivate(const QString &path);

// mendPrivate() on each of `names` directly in `folder` that exists.
void mendPrivateEntries(const QString &folder, const QStringList &names);

// mendPrivate() on a folder that is the program's own, and on everything directly in it. Where
// `folder` is a link to a folder elsewhere, only the program's own `ownNames` in it are mended.
void mendPrivateFolder(const QString &folder, const QStringList &ownNames);

// Owner read and write only, for a file just opened for writing (a QSaveFile keeps them when it
// commits).
bool makePrivate(QFileDevice &file);

} // namespace foundation
