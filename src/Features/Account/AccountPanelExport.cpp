/*
 * Encodes progress as JSON text and puts it on disk through a temporary file that takes the
 * target's place on commit, and supplies the dialog that picks the path. Encoding comes first, so
 * a document that cannot be encoded fails before any file is opened.
 */
#include "Features/Account/AccountPanelExport.h"

#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include "Learner/AppTypes/ProgressWire.h"
#include "Localization/Localization.h"

namespace account {

SaveFileChooser saveFileDialog() {
    return [](QWidget *parent, const QString &proposedName) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // With no documents folder the bare name is proposed, since joining it to an empty folder
        // would point at the root.
        return QFileDialog::getSaveFileName(
            parent, QString::fromStdString(l10n::tr("Xuất tiến độ ra tệp JSON…")),
            folder.isEmpty() ? proposedName : folder + QLatin1Char('/') + proposedName,
            QStringLiteral("JSON (*.json)"));
    };
}

QString exportFileName(const std::string &dayKey) {
    return QStringLiteral("quen-wick-") + QString::fromStdString(dayKey) + QStringLiteral(".json");
}

foundation::Result<void> exportProgress(const apptypes::Progress &progress, const QString &path) {
    std::string text;
    try {
        text = apptypes::progressText(progress);
    } catch (const nlohmann::json::exception &e) {
        return foundation::fail(foundation::ErrorKind::Invalid,
                                std::string("progress export: ") + e.what());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return foundation::fail(foundation::ErrorKind::Io, file.errorString().toStdString());
    const auto written = file.write(text.data(), qint64(text.size()));
    // A short write skips the commit, and QSaveFile then discards its temporary file when it is
    // destroyed.
    if (written != qint64(text.size()) || !file.commit())
        return foundation::fail(foundation::ErrorKind::Io, file.errorString().toStdString());
    return {};
}

} // namespace account
