#pragma once
// The content of the main window: exactly one full-window screen, chosen from the coordinator's
// `screen`, on the theme's background, with the loading card laid over it while a unit's content
// downloads. Navigation is never done here: screens and menus set the coordinator's properties
// and this view follows them.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <string>

#include "App/Coordinator/Navigation.h"
#include "Program/Shell/ShellContext.h"

class QLabel;
class QVBoxLayout;

namespace hqxthemekit {
class ThemedBackgroundLayer;
class ThemedCard;
} // namespace hqxthemekit

namespace shell {

class SheetHost;

// Two screen values with the same identity keep one page; a new identity builds a new one. A
// review's study screen carries the review session number, so every review starts afresh.
std::string screenIdentity(const app::Screen &screen, long long reviewSessionID);

class RootView : public QWidget {
    Q_OBJECT

public:
    explicit RootView(ShellContext &context, QWidget *parent = nullptr);
    ~RootView() override;

    QWidget *page() const { return page_; }
    const std::string &identity() const { return identity_; }
    // The loading card, visible while the coordinator's `loadingUnit` is set.
    QWidget *loadingCard() const;
    // What presents the coordinator's sheets over this view.
    SheetHost *sheets() const { return sheets_; }
    // The sheet on screen, or none.
    QDialog *sheet() const;

signals:
    // A new page is on screen.
    void pageChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void focusPage();
    void followLoading();
    void placeLoading();

    ShellContext &context_;
    hqxthemekit::ThemedBackgroundLayer *background_;
    QVBoxLayout *pageLayout_;
    QPointer<QWidget> page_;
    std::string identity_;
    hqxthemekit::ThemedCard *loading_;
    QLabel *loadingLabel_;
    SheetHost *sheets_;
};

} // namespace shell
