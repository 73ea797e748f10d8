// A learner's files are theirs alone: the data folder is 0700 and what is in it 0600, set when a
// file is made and mended at start for files an older version left readable by others.
#pragma once

#include <QString>

class QFileDevice;

namespace foundation {

// Creates `folder` (with missing parents) and makes it 0700. False when it does not exist after.
bool makePrivateFolder(const QString &folder);

// Takes the group's and others' rights from `folder` and from the files and folders directly in
// it. Links are left alone, and nothing deeper is touched: the folder itself already shuts
// others out.
void mendPrivateFolder(const QString &folder);

// Owner read and write only, for a file just opened for writing (a QSaveFile keeps them when it
// commits).
bool makePrivate(QFileDevice &file);

} // namespace foundation
