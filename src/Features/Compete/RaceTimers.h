#pragma once
// The two timers of a race: `Countdown` (whole seconds to a deadline) and `TimeBar` (a bar of the
// time left in the chunk). Both read the server clock of their room and redraw every 200 ms
// while shown; hidden, they schedule nothing.

#include "Foundation/Scheduler.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace features::compete {

class RoomModel;

class RaceTimerWidget : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    static constexpr double kTickMs = 200;

    RaceTimerWidget(RoomModel *room, double endMs, std::shared_ptr<foundation::Scheduler> scheduler,
                    QWidget *parent);
    void setEnd(double endMs);
    // The room whose server clock the timer reads.
    void setRoom(RoomModel *room);
    double serverNow() const;
    bool ticking() const { return tick_ != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    double end() const { return end_; }

private:
    void schedule();

    QPointer<RoomModel> room_;
    double end_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    std::unique_ptr<foundation::Scheduler::Handle> tick_;
};

class Countdown : public RaceTimerWidget {
    Q_OBJECT
public:
    Countdown(RoomModel *room, double endMs, double big, QString prefix,
              std::shared_ptr<foundation::Scheduler> scheduler = foundation::eventLoopScheduler(),
              QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;
    double big_;
    QString prefix_;
};

class TimeBar : public RaceTimerWidget {
    Q_OBJECT
public:
    TimeBar(RoomModel *room, double endMs, double totalMs,
            std::shared_ptr<foundation::Scheduler> scheduler = foundation::eventLoopScheduler(),
            QWidget *parent = nullptr);
    void setTotal(double totalMs);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double total_;
};

} // namespace features::compete
