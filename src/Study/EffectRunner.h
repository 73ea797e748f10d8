#pragma once
// Carries out the effects a study session returns: speech after a short delay, sound effects,
// finished turns and mastery changes to storage, cancelling of pending speech, and the end and
// exit signals. Main thread only; timers come from an injected scheduler.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "Foundation/Scheduler.h"
#include "QWCore/Records.h"

namespace qwcore {
class StudySessionHandle;
}

namespace study {

class AudioService {
public:
    virtual ~AudioService() = default;
    virtual void play(const std::string &itemRef, const std::string &text, float rate) = 0;
    virtual void sfx(qwcore::SfxKind kind) = 0;
    virtual void stop() = 0;
};

class StorageService {
public:
    virtual ~StorageService() = default;
    virtual void persist(const qwcore::AttemptRecord &record,
                         const std::shared_ptr<qwcore::StudySessionHandle> &session) = 0;
    virtual void masteryChanged(const std::string &itemRef, qwcore::MasteryStage from,
                                qwcore::MasteryStage to, bool manual,
                                const std::optional<qwcore::AttemptRecord> &record) = 0;
};

// What the runner needs of the store that owns it: the session that produced the records.
class EffectSource {
public:
    virtual ~EffectSource() = default;
    virtual std::shared_ptr<qwcore::StudySessionHandle> session() const = 0;
};

// Made with std::make_shared: a delayed action finds the runner gone through a weak reference.
class EffectRunner : public QObject, public std::enable_shared_from_this<EffectRunner> {
    Q_OBJECT
public:
    // What the runner works with; each is held weakly and skipped once it is gone.
    struct Services {
        std::weak_ptr<AudioService> audio;
        std::weak_ptr<StorageService> storage;
        double showDelayMs = 0; // before a reading is spoken
        std::shared_ptr<foundation::Scheduler> scheduler;
    };

    // `store` is the store that owns the runner.
    EffectRunner(Services services, std::weak_ptr<EffectSource> store);

    double showDelayMs() const { return showDelayMs_; }

    // A cancelPending in the list cancels what earlier lists scheduled; readings scheduled
    // earlier in the same list still play, in order. exitRequested cancels everything.
    void run(const std::vector<qwcore::StudyEffect> &effects);
    void schedule(double delayMs, std::function<void()> action);
    void cancelAll();
    std::size_t pendingTaskCount() const { return tasks_.size(); }
    bool exited() const { return exited_; }

signals:
    // The session ended (after pending readings other than this list's were cancelled).
    void finished();
    // The learner asked to leave (after everything pending was cancelled).
    void exitRequested();

private:
    void cancelExcept(const std::set<std::uint64_t> &keep);

    std::weak_ptr<AudioService> audio_;
    std::weak_ptr<StorageService> storage_;
    std::weak_ptr<EffectSource> store_;
    double showDelayMs_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    // Pending tasks by id; dropping a handle cancels its timer.
    std::map<std::uint64_t, std::unique_ptr<foundation::Scheduler::Handle>> tasks_;
    std::uint64_t nextID_ = 0;
    std::optional<qwcore::AttemptRecord> lastRecord_;
    bool exited_ = false;
};

} // namespace study
