#pragma once
// Presents the coordinator's sheets over the main window, one at a time: the locked-unit sheet,
// the sign-in presentation, the delete-account sheet, the start and review sheets, the shortcut
// sheet, the lesson step editor, the hint levels editor, the feedback form and a survey's form. A
// sheet opens on the next turn of the event loop after its flag is raised (the next one in turn
// after the open one closes), window-modal; clearing or changing its flag closes it, and dismissing
// it (Escape, the close button) clears its flag.

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Program/Shell/ShellContext.h"

class QWidget;

namespace hqxauthkit {
class AuthSheetStore;
}

namespace shell {

class SheetHost : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        lockedUnit,
        signIn,
        deleteAccount,
        start,
        review,
        shortcuts,
        lessonConfig,
        hintLevels,
        feedback,
        survey
    };

    // Sheets are children of `over`, so they take its window and its theme.
    SheetHost(ShellContext &context, QWidget *over, QObject *parent = nullptr);

    // The open sheet and its kind; null and none while no sheet is open.
    QDialog *sheet() const { return sheet_; }
    std::optional<Kind> kind() const;
    // The sign-in kit's store the sign-in sheets use: the program's, else one that is not
    // configured.
    hqxauthkit::AuthSheetStore &authStore();

signals:
    // A sheet was opened.
    void sheetOpened();

private:
    struct Entry {
        Kind kind;
        // The request's identity while the flag is raised, else empty.
        std::function<std::string()> key;
        std::function<QDialog *()> make;
        std::function<void()> clear;
    };

    void follow();
    void openNext();
    void finished(QDialog *sheet);
    const Entry &entry(Kind kind) const;

    ShellContext &context_;
    QPointer<QWidget> over_;
    std::vector<Entry> entries_;
    QPointer<QDialog> sheet_;
    Kind openKind_ = Kind::start;
    std::string openKey_;
    bool scheduled_ = false;
    hqxauthkit::AuthSheetStore *ownAuthStore_ = nullptr;
};

} // namespace shell
