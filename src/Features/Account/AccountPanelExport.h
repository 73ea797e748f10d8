#pragma once
// The export of the learner's progress to a JSON file: the progress alone (no preferences,
// outbox, device id or sync state), in the progress document's wire form. The file is replaced
// whole or not at all.

#include <QString>

#include <functional>

#include "Foundation/Result.h"
#include "Learner/AppTypes/SaveData.h"

class QWidget;

namespace account {

// Asks where to save, proposing a file name; empty: cancelled.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &proposedName)>;

// The save dialog for JSON files.
SaveFileChooser saveFileDialog();

// "quen-wick-" + the day key + ".json".
QString exportFileName(const std::string &dayKey);

// Writes `progress` to `path`. An encoding failure writes nothing; a failed write leaves any file
// that was there as it was.
foundation::Result<void> exportProgress(const apptypes::Progress &progress, const QString &path);

} // namespace account
