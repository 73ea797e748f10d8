/*
 * Runs a one-minute typing session and moves to another screen when it is over. show() builds the
 * session's store once and starts a chain of rounds. Each round calls tick(), which starts the
 * countdown at the first key and calls end() at zero or when the session has finished. Once end()
 * or leave() has set ended_, show() builds no store and schedules no round.
 */
#include "Features/Onboarding/TrialModel.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "App/Coordinator/AppCoordinator.h"
#include "Study/TrialSession.h"

namespace onboarding {

namespace {

double steadyNowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int remainingSeconds(double elapsedMs) {
    // The negated test also catches NaN, so zero, negative and NaN times all give the full 60.
    if (!(elapsedMs > 0))
        return TrialModel::kSeconds;
    // 999 ms truncates to 0 and leaves 60; 59999 ms truncates to 59 and leaves 1. The comparison
    // is made on the double, so a huge time never reaches the cast to int.
    const double whole = std::trunc(elapsedMs / 1000);
    return whole >= TrialModel::kSeconds ? 0 : TrialModel::kSeconds - static_cast<int>(whole);
}

std::string countdownText(int remaining) {
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", remaining / 60, remaining % 60);
    return text;
}

TrialModel::TrialModel(std::shared_ptr<app::AppCoordinator> app, Options options)
    : app_(std::move(app)),
      monotonic_(options.monotonic ? std::move(options.monotonic) : foundation::Clock(steadyNowMs)),
      scheduler_(options.scheduler ? std::move(options.scheduler)
                                   : foundation::eventLoopScheduler()),
      clock_(options.clock ? std::move(options.clock) : foundation::systemClock()) {}

TrialModel::~TrialModel() = default;

std::optional<int> TrialModel::wpm() const {
    if (!store_ || !store_->metrics().speedMeasured())
        return std::nullopt;
    return store_->metrics().wpm;
}

void TrialModel::show() {
    if (!store_ && !ended_ && app_) {
        // The callback given to the session holds the coordinator weakly, so the store does not
        // keep it alive.
        const std::weak_ptr<app::AppCoordinator> weakApp = app_;
        // The session's times start at the wall clock and run on the monotonic one, so that a
        // change of the computer's time cannot bend the measured speed either.
        const double wallStart = clock_();
        const double monoStart = monotonic_();
        foundation::Clock sessionClock = [wallStart, monoStart, mono = monotonic_] {
            return wallStart + (mono() - monoStart);
        };
        store_ = study::TrialSession::make(app_->save().deviceID,
                                           [weakApp] {
                                               if (auto a = weakApp.lock())
                                                   a->setScreen(app::Screen::welcome());
                                           },
                                           {std::move(sessionClock), scheduler_});
        if (store_) {
            connect(store_.get(), &study::StudyStore::metricsChanged, this, &TrialModel::changed);
            emit storeChanged();
        }
    }
    // A round already pending is kept, so a second call does not start a second chain.
    if (!round_ && !ended_)
        scheduleRound();
}

void TrialModel::hide() {
    // startedAt_ stays set, so the minute goes on counting while the screen is away.
    round_.reset();
}

void TrialModel::scheduleRound() {
    round_ = scheduler_->schedule(kRoundMs, [this] {
        tick();
        // end(), or a slot of changed() that calls hide(), empties round_ during tick();
        // scheduling again then would revive the rounds.
        if (!ended_ && round_)
            scheduleRound();
    });
}

void TrialModel::tick() {
    if (!store_ || ended_)
        return;
    if (!startedAt_ && store_->metrics().keys > 0)
        startedAt_ = monotonic_();
    if (startedAt_) {
        const int left = remainingSeconds(monotonic_() - *startedAt_);
        // Rounds come about four times a second, but the countdown signals only when the whole
        // second differs.
        if (left != remaining_) {
            remaining_ = left;
            emit changed();
        }
    }
    if (remaining_ == 0 || store_->finished())
        end();
}

// Called only from tick(), which has already checked that store_ is set. ended_ goes first, so a
// tick() reached from the calls below returns at once.
void TrialModel::end() {
    ended_ = true;
    round_.reset();
    store_->effects()->cancelAll();
    const qwcore::MetricsSnapshot metrics = store_->metrics();
    if (app_)
        app_->setScreen(app::Screen::placement(metrics.wpm, metrics.acc));
}

void TrialModel::leave() {
    ended_ = true;
    round_.reset();
    if (store_)
        store_->effects()->cancelAll();
    if (app_)
        app_->setScreen(app::Screen::welcome());
}

} // namespace onboarding
