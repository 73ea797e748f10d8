#pragma once
// The race screen: the coordinator's current room, by phase (lobby, countdown, run, between,
// podium), with its header, the error and connecting views, and the keys typed into the room.
// Pages are built once and updated in place on every change of the room model.

#include "App/AppServices/Speaker.h"
#include "DesignSystem/CoalescedRefresh.h"
#include "Foundation/Scheduler.h"
#include "KQCompete/RoomState.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace app {
class AppCoordinator;
}
namespace designsystem {
class BigButton;
class IconLabel;
} // namespace designsystem

namespace features::compete {

class ChunkLine;
class Countdown;
class PhaseColumn;
class Podium;
class PlayerChips;
class Ranking;
class RoomModel;
class ThemedLabel;
class TimeBar;

class RaceView : public QWidget {
    Q_OBJECT
public:
    RaceView(std::shared_ptr<app::AppCoordinator> app,
             std::shared_ptr<appservices::Speaker> speaker = nullptr,
             std::shared_ptr<foundation::Scheduler> scheduler = foundation::eventLoopScheduler(),
             QWidget *parent = nullptr);

    // Which page shows: "none", "error", "connecting" or the phase's name.
    QString page() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab is a key of the race
    void showEvent(QShowEvent *event) override;

private:
    void bind();
    void refresh();
    // Every spacing, margin and frame of the screen at UI scale k.
    void applyScale(double k);
    void showPage(QWidget *page);
    void sendStart();
    void sendLobby();
    void openProjector();
    bool isHost() const;
    QWidget *buildLobby();
    QWidget *buildRun();
    QWidget *buildBetween();
    QWidget *buildPodium();

    std::shared_ptr<app::AppCoordinator> app_;
    std::shared_ptr<appservices::Speaker> speaker_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    QPointer<RoomModel> room_;
    QMetaObject::Connection roomConnections_[5];
    designsystem::CoalescedRefresh refreshLater_{this, [this] { refresh(); }};

    QStackedWidget *top_;
    QWidget *none_;
    QWidget *main_;
    QBoxLayout *headerLayout_;
    designsystem::IconLabel *title_;
    ThemedLabel *code_;
    QPushButton *projector_;
    QStackedWidget *content_;
    QWidget *errorPage_;
    QBoxLayout *errorLayout_;
    QWidget *errorBox_;
    ThemedLabel *errorText_;
    QWidget *connectingPage_;
    QBoxLayout *connectingLayout_;
    QProgressBar *busy_;
    ThemedLabel *connectingText_;
    // lobby
    QWidget *lobbyPage_;
    PhaseColumn *lobbyColumn_;
    ThemedLabel *lobbyCode_;
    ThemedLabel *lobbyCount_;
    PlayerChips *lobbyChips_;
    designsystem::BigButton *startButton_;
    ThemedLabel *lobbyWaiting_;
    // countdown
    QWidget *countdownPage_;
    Countdown *countdown_;
    // run
    QWidget *runPage_;
    PhaseColumn *runColumn_;
    QWidget *runRight_;
    ThemedLabel *runProgress_;
    TimeBar *runTimeBar_;
    ChunkLine *runChunk_;
    ThemedLabel *runDone_;
    ThemedLabel *runWatching_;
    ThemedLabel *runLate_;
    Ranking *runRanking_;
    // between
    QWidget *betweenPage_;
    PhaseColumn *betweenColumn_;
    ThemedLabel *betweenTitle_;
    ThemedLabel *betweenText_;
    ThemedLabel *betweenMe_;
    ThemedLabel *betweenCheat_;
    Ranking *betweenRanking_;
    Countdown *betweenCountdown_;
    // podium
    QWidget *podiumPage_;
    PhaseColumn *podiumColumn_;
    Podium *podium_;
    Ranking *podiumRanking_;
    QWidget *podiumHostRow_;
    ThemedLabel *podiumWaiting_;
    ThemedLabel *podiumSignIn_;
};

} // namespace features::compete
