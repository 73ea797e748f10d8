#pragma once
// What the main window shows on the main screen: the sidebar on the left and, beside it, the pane
// that the coordinator's `section` selects (a skill's pane is rebuilt when the skill changes).
// Tab runs through the sidebar's rows, the account chip and the pane; F6 and Shift+F6 move the
// keyboard between the sidebar and the pane.

#include <QPointer>
#include <QWidget>

#include <string>

#include "App/Coordinator/Navigation.h"
#include "Program/Shell/ShellContext.h"

class QHBoxLayout;
class QVBoxLayout;

namespace shell {

class Sidebar;

// Two pane values with the same identity keep one page.
std::string paneIdentity(const app::Pane &pane);

// The widget of `w`'s window that has the keyboard, or gets it when the window is next activated
// (a sheet's window closing hands it back only when the window manager says so).
QWidget *keyboardHolder(const QWidget *w);

// Where the keyboard goes when `page` opens: the page itself when it takes it for its Enter and is
// named, else its first control that takes Tab, else the page.
QWidget *pageEntry(QWidget *page);

class MainView : public QWidget {
    Q_OBJECT

public:
    explicit MainView(ShellContext &context, QWidget *parent = nullptr);
    ~MainView() override;

    Sidebar *sidebar() const { return sidebar_; }
    QWidget *pane() const { return pane_; }
    // Gives the keyboard to the pane (its first control, or itself where its Enter needs it),
    // unless it already holds it.
    void focusPane();

signals:
    void feedbackRequested();

private:
    void follow();
    void restyle();
    // From the sidebar to the pane, or from anywhere else to the sidebar's current row.
    void switchRegion();

    ShellContext &context_;
    QWidget *sidebarBox_;
    Sidebar *sidebar_;
    QWidget *rule_;
    QVBoxLayout *paneLayout_;
    QPointer<QWidget> pane_;
    std::string identity_;
};

} // namespace shell
