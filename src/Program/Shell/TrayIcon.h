#pragma once
// The tray icon with its menu, in place of a menu-bar extra: a status line, continue with the
// next lesson, review the first skill with due items, open the main window, open the settings,
// and quit. Shown while the learner's "menuBar" preference is on and the desktop has a tray;
// while it is shown, closing the main window does not end the program.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "Learner/AppTypes/Skill.h"
#include "Program/Shell/ShellContext.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace app {
class AppCoordinator;
}

namespace shell {

class MainWindow;
class QuitGuard;

// What the tray menu shows, from the coordinator's state.
struct TrayMenuModel {
    QString status;              // "Chuỗi 3 ngày · hôm nay 12/20 phút"
    std::optional<QString> next; // "Học tiếp: <unit>", when a next vocabulary unit exists
    QString review;              // "Ôn 20 cụm Từ vựng" or "Chưa có cụm cần ôn"
    std::optional<apptypes::Skill> reviewSkill;
    bool studyEnabled = true; // no round is pending
    bool reviewEnabled = false;

    static TrayMenuModel of(app::AppCoordinator &app);
    bool operator==(const TrayMenuModel &) const = default;
};

class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(ShellContext &context, QuitGuard &guard, MainWindow &window,
             QObject *parent = nullptr);
    ~TrayIcon() override;

    // Asks the desktop for its tray and shows the icon while the preference is on; nothing is
    // asked of the desktop before (the program calls it once its window has painted).
    void start();
    // Shown now (started, the preference is on and the desktop has a tray).
    bool isShown() const;
    QMenu *menu() const { return menu_; }
    const TrayMenuModel &model() const { return model_; }

    // The menu's actions (for tests).
    void continueStudy();
    void startReview();
    void openMainWindow();

signals:
    void settingsRequested();

private:
    void follow();
    void rebuild();

    ShellContext &context_;
    QuitGuard &guard_;
    MainWindow &window_;
    QSystemTrayIcon *icon_ = nullptr;
    bool started_ = false;
    QMenu *menu_;
    QAction *status_;
    QAction *next_;
    QAction *review_;
    TrayMenuModel model_;
};

} // namespace shell
