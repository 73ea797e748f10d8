#pragma once
// The one-minute try-out: an ordinary engine session over six built-in idioms, run with no audio
// and no storage, so that it leaves nothing in the learner's records. Every try-out starts from
// the same state: seed 1, an empty memory document and the built-in configuration with fixed
// overrides (the learner's settings and the remote configuration never reach it).

#include <functional>
#include <memory>
#include <string>

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "KQTyping/Lesson.h"
#include "Study/StudyStore.h"

namespace study::TrialSession {

// The passage "trial": one paragraph of six idioms; its items are named "trial#0" .. "trial#5".
const kqtyping::Lesson &lesson();

// The overrides document of the try-out: every study switch off, telex, English first and hint
// level 3 (the whole text shown) at every stage.
std::string overridesJSON();

struct Options {
    foundation::Clock clock = foundation::systemClock(); // the store's clock, ms since 1970
    std::shared_ptr<foundation::Scheduler> scheduler;    // none: the event loop's
};

// A new store over a new session, its runner with neither service and a show delay of 0.15 s;
// `onExit` runs when the session asks to leave (Esc). None when the engine refuses the session.
std::shared_ptr<StudyStore> make(const std::string &device, std::function<void()> onExit,
                                 Options options = {});

} // namespace study::TrialSession
