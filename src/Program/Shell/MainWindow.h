#pragma once
// The main window ("main", "Quenwick Grove"): the root view in the theme's scene host, at least
// 960 × 640, first shown at the default size for the screen; on a screen too small for either,
// both give way to the screen's available area. Closing it asks the close guard
// first; `closed` then tells the program, which decides whether that ends the run. While the
// remote configuration requires a newer version than this one, the force-update overlay covers
// the content and the root view takes no input. The application's palette follows the window's
// theme.

#include <QMainWindow>
#include <QPointer>

#include "Program/Shell/ShellContext.h"

namespace forceupdate {
class ForceUpdateOverlay;
}
namespace hqxthemekit {
class ThemedSceneHost;
}

namespace shell {

class QuitGuard;
class RootView;
class SaveNotice;

class Menus;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(ShellContext &context, QuitGuard &guard, QWidget *parent = nullptr);

    RootView *root() const { return root_; }
    // The notices about saving above the pages.
    SaveNotice *saveNotice() const { return saveNotice_; }
    Menus *menus() const { return menus_; }
    hqxthemekit::ThemedSceneHost *sceneHost() const { return host_; }
    // The overlay while an update is required, else none.
    forceupdate::ForceUpdateOverlay *forceUpdateOverlay() const;
    // The window's content has painted once.
    bool hasPainted() const { return painted_; }
    // Sets the content size after the current layout pass (the `windowSize` launch argument).
    void applyContentSize(const QSize &size);

signals:
    void closed();
    // The first paint of the window's content.
    void firstPaint();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followScale();
    void followTheme();
    void followUpdateGate();
    // Sets the minimum and the size to `wanted`, each within the screen's available area less the
    // frame, and keeps the frame on screen.
    void fitToScreen(const QSize &wanted);

    ShellContext &context_;
    QuitGuard &guard_;
    RootView *root_;
    SaveNotice *saveNotice_;
    hqxthemekit::ThemedSceneHost *host_;
    Menus *menus_;
    QPointer<forceupdate::ForceUpdateOverlay> forceUpdate_;
    bool painted_ = false;
    QSize openedSize_; // the size the window chose for itself
};

} // namespace shell
