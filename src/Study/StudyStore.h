#pragma once
// Observable mirror of one running study session: forwards input events to the engine, keeps
// the parts of each output that changed and hands the effects to the runner. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Foundation/Clock.h"
#include "QWCore/Records.h"
#include "Study/EffectRunner.h"

namespace study {

// What the store needs of a session (the engine's session handle in the application).
class StudySession {
public:
    virtual ~StudySession() = default;
    virtual qwcore::StepSnapshot snapshot() = 0;
    virtual qwcore::StepTransitionOutput initialOutput() = 0;
    virtual qwcore::StepTransitionOutput send(const qwcore::InputEvent &event, double nowMs) = 0;
    virtual std::vector<std::vector<qwcore::CharCell>> bilingualRows() = 0;
    virtual std::vector<qwcore::AttemptRecord> pendingAttempts(double nowMs) = 0;
    virtual std::shared_ptr<qwcore::StudySessionHandle> handle() const { return nullptr; }
};

struct StudyFeedback {
    long long shakeNonce = 0;
    long long popNonce = 0;
    bool operator==(const StudyFeedback &) const = default;
};

// Made with create and owned by one shared pointer whose last release deletes the store with
// deleteLater, so that a slot may drop it while the store is still inside its own method.
class StudyStore : public QObject, public EffectSource {
    Q_OBJECT
    struct Private {};

public:
    using Rows = std::vector<std::vector<qwcore::CharCell>>;

    StudyStore(Private, std::shared_ptr<StudySession> session, foundation::Clock clock);
    // The store with its effect runner; the first output's effects run before it returns.
    static std::shared_ptr<StudyStore> create(std::shared_ptr<StudySession> session,
                                              EffectRunner::Services effects,
                                              foundation::Clock clock = foundation::systemClock());

    void send(const qwcore::InputEvent &event);
    void shortcut(qwcore::ShortcutCmd cmd) { send(qwcore::InputEvent::command(cmd)); }
    void apply(qwcore::StepTransitionOutput output);
    std::vector<qwcore::AttemptRecord> pendingAttempts() {
        return session_->pendingAttempts(clock_());
    }

    const qwcore::TypingDelta &typing() const { return typing_; }
    const qwcore::PhaseState &phase() const { return phase_; }
    const qwcore::DisplayState &display() const { return display_; }
    const qwcore::MetricsSnapshot &metrics() const { return metrics_; }
    const StudyFeedback &feedback() const { return feedback_; }
    qwcore::FocusTarget focusTarget() const { return focusTarget_; }
    const Rows &bilingualRows() const { return bilingualRows_; }
    const std::optional<qwcore::AttemptRecord> &lastRecord() const { return lastRecord_; }
    bool finished() const { return finished_; }
    std::optional<qwcore::PlannedStep> step() const { return phase_.step; }
    bool isTypingStep() const { return phase_.step && qwcore::isTyping(phase_.step->kind); }

    std::shared_ptr<qwcore::StudySessionHandle> session() const override {
        return session_->handle();
    }
    const std::shared_ptr<EffectRunner> &effects() const { return effects_; }

signals:
    // A typed character was wrong; emitted before the output is applied.
    void wrongKey(const std::string &expected, const std::string &typed);
    void typingChanged();
    void phaseChanged();
    void displayChanged();
    void metricsChanged();
    void feedbackChanged();
    void focusTargetChanged();
    void bilingualRowsChanged();
    void lastRecordChanged();
    void finishedChanged();

private:
    void setFinished(bool v);
    std::vector<std::string> typedText(std::uint32_t cursor) const;
    std::optional<std::string> expectedAt(std::uint32_t cursor,
                                          const qwcore::StepTransitionOutput &out) const;

    std::shared_ptr<StudySession> session_;
    std::shared_ptr<EffectRunner> effects_;
    foundation::Clock clock_;
    qwcore::TypingDelta typing_;
    qwcore::PhaseState phase_;
    qwcore::DisplayState display_;
    qwcore::MetricsSnapshot metrics_;
    StudyFeedback feedback_;
    qwcore::FocusTarget focusTarget_ = qwcore::FocusTarget::typingField;
    Rows bilingualRows_;
    std::optional<qwcore::AttemptRecord> lastRecord_;
    bool finished_ = false;
};

} // namespace study
