#pragma once
// The main window's menus: the application menu ("Kiểm tra cập nhật…", "Thoát"), "Học" (continue,
// review, sync) and "Gõ" (the four hint levels, listen-then-type, the on-screen keyboard, the
// lesson step and hint level editors and the shortcut sheet). Enabled states and toggled texts
// follow the coordinator and the updater.

#include <QObject>
#include <QString>

#include <array>

#include "Program/Shell/ShellContext.h"

class QAction;
class QMenu;
class QMenuBar;

namespace app {
class AppCoordinator;
}
namespace kqprogress {
class AppUpdater;
}

namespace shell {

class QuitGuard;

// What the menus show, from the coordinator's state.
struct MenuModel {
    bool studyEnabled = true;  // "Học tiếp" and "Ôn tập": no round is pending
    bool syncEnabled = false;  // a session is stored
    QString sayShow;           // "Chuyển sang Nhìn rồi gõ" / "Chuyển sang Nghe rồi gõ"
    QString keyboard;          // "Ẩn bàn phím ảo" / "Hiện bàn phím ảo"
    bool hintsEnabled = false; // a typing screen is shown
    std::array<QString, 4> hints; // "Gợi ý n · name", indexed by level n
    bool updateEnabled = true;    // the updater is not checking, downloading or installing

    static MenuModel of(const app::AppCoordinator &app, const kqprogress::AppUpdater *updater);
    bool operator==(const MenuModel &) const = default;
};

class Menus : public QObject {
    Q_OBJECT

public:
    Menus(ShellContext &context, QuitGuard &guard, QMenuBar *bar, QObject *parent = nullptr);

    QAction *action(const QString &objectName) const;
    const MenuModel &model() const { return model_; }
    // While the required-update overlay covers the pages, the settings pane that would answer
    // "Kiểm tra cập nhật…" lies under it: the item waits.
    void setPagesCovered(bool covered);

private:
    void follow();

    ShellContext &context_;
    QuitGuard &guard_;
    QMenuBar *bar_;
    MenuModel model_;
    QAction *next_;
    QAction *review_;
    QAction *sync_;
    QAction *sayShow_;
    QAction *keyboard_;
    QAction *update_;
    bool covered_ = false;
    std::array<QAction *, 4> hints_{};
};

} // namespace shell
