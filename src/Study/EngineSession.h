/*
 * Adapts an engine session handle to the StudySession interface that StudyStore drives. Each call
 * goes straight to the handle and returns its result; no state is cached here, so the handle stays
 * the single source of truth.
 */
#pragma once
// The store's session over a real engine session handle.

#include <memory>

#include "QWCore/Handles.h"
#include "Study/StudyStore.h"

namespace study {

class EngineSession final : public StudySession {
public:
    // The handle must not be null, since the forwarding calls dereference it unchecked. It is
    // co-owned with whoever obtains it through handle().
    explicit EngineSession(std::shared_ptr<qwcore::StudySessionHandle> handle)
        : handle_(std::move(handle)) {}

    qwcore::StepSnapshot snapshot() override { return handle_->snapshot(); }
    qwcore::StepTransitionOutput initialOutput() override { return handle_->initialOutput(); }
    qwcore::StepTransitionOutput send(const qwcore::InputEvent &event, double nowMs) override {
        return handle_->send(event, nowMs);
    }
    std::vector<std::vector<qwcore::CharCell>> bilingualRows() override {
        return handle_->bilingualRows();
    }
    std::vector<qwcore::AttemptRecord> pendingAttempts(double nowMs) override {
        return handle_->pendingAttempts(nowMs);
    }
    std::shared_ptr<qwcore::StudySessionHandle> handle() const override { return handle_; }

private:
    std::shared_ptr<qwcore::StudySessionHandle> handle_;
};

} // namespace study
