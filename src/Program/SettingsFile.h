#pragma once
// The program's settings file (QSettings' own, "Quenwick.ini" in the user's config folder) is the
// learner's alone, like the program's other files: its folder 0700, the file 0600. Qt saves the
// file through a new file that takes the rights of the one it replaces, so a file that is private
// before the first save stays private after every save.

#include <QString>

namespace program {

// Makes `file`'s folder (and the missing folders above it) and an empty `file`, each for its
// owner alone, before anything writes a setting; mends the folder and what is in it where an older
// version left them open to others, never through a link: in a folder that is a link only the
// program's own files are mended. A `file` that is a link to a file of the learner's own in a
// folder only the learner may write stays, its file made private; any other link is renamed to
// "<file>.link" and the settings start afresh.
void makeSettingsPrivate(const QString &file);

} // namespace program
