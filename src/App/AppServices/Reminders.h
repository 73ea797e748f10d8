#pragma once
// The daily study reminders. Main thread only.

#include "Learner/AppTypes/SaveData.h"

namespace appservices {

class Reminders {
public:
    virtual ~Reminders() = default;
    // Replaces the pending daily reminders by the reminder preferences and today's study in
    // `save`; does nothing when reminders are off.
    virtual void schedule(const apptypes::SaveData &save) = 0;
};

} // namespace appservices
