#pragma once
// The home pane over the coordinator: rebuilds its view model through one coalescing slot when
// the coordinator's state changes, and turns the learner's presses into coordinator calls.

#include <QWidget>

class QLabel;

#include <memory>

#include "DesignSystem/CoalescedRefresh.h"
#include "Features/Home/HomeView.h"

namespace app {
class AppCoordinator;
}
namespace kqprogress {
class AppUpdater;
}

namespace home {

class HomePage : public QWidget {
    Q_OBJECT

public:
    // How long a load runs before its busy bar and note show.
    static constexpr int kLoadingNoteDelayMs = 400;

    HomePage(std::shared_ptr<app::AppCoordinator> app, hqxthemekit::ThemeEngine *engine,
             QWidget *parent = nullptr);

    HomeView *view() const { return view_; }
    // The update card follows `updater`: shown while an update is available, on its way or
    // failed; none before it first shows.
    void setUpdater(kqprogress::AppUpdater *updater);
    QWidget *updateCard() const { return updateCard_; }
    // Builds the model now (the coalesced refresh runs on the next turn of the event loop).
    void refresh();
    // Shown instead of the view until the learner's state is in.
    QWidget *loadingState() const { return loading_; }
    // A line above the greeting that says why a route asked for did not open; empty hides it.
    void setNotice(const QString &text);
    QWidget *notice() const { return notice_; }
    QString noticeText() const;

signals:
    // The learner closed the notice.
    void noticeClosed();

private:
    void followLoaded();
    void followUpdater();
    void restyleNotice();

    std::shared_ptr<app::AppCoordinator> app_;
    HomeView *view_;
    QWidget *loading_;
    QWidget *notice_;
    QLabel *noticeIcon_;
    QLabel *noticeText_;
    kqprogress::AppUpdater *updater_ = nullptr;
    QWidget *updateCard_ = nullptr;
    designsystem::CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

} // namespace home
