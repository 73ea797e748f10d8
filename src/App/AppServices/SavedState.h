#pragma once
// The learner's saved state and the single path that changes it. Main thread only.

#include <functional>
#include <string>

#include "App/AppServices/SaveTouch.h"
#include "Learner/AppTypes/AttemptRecord.h"
#include "Learner/AppTypes/SaveData.h"

class QDateTime;

namespace appservices {

class SavedState {
public:
    virtual ~SavedState() = default;

    virtual const apptypes::SaveData &save() const = 0;
    // Runs `change` on the saved state as one observed mutation and writes the difference to
    // the store when the state changed and the store is open. Never fails: a failed write is
    // logged by the store and the change lives on in memory.
    virtual void update(const std::function<void(apptypes::SaveData &)> &change) = 0;
    // The same, told which parts `change` may alter: only those are copied and written.
    virtual void update(const std::function<void(apptypes::SaveData &)> &change,
                        const SaveTouch &touched) = 0;
    // Appends one engine turn to the store's turn log, in order with the saved state's writes.
    virtual void appendTurn(const apptypes::AttemptRecord &turn) = 0;
    // An account session is stored (signed in).
    virtual bool hasAccount() const = 0;
};

// "yyyy-MM-dd" of the date in the current time zone.
std::string dayKey(const QDateTime &date);

} // namespace appservices
