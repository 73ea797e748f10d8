#pragma once
// A learner who always answers: the key the engine asks for, the first quiz option and a middle
// self-rating; Enter moves past a listen step or an answered quiz, Skip past anything else.

#include "QWCore/Records.h"

namespace testsupport {

inline qwcore::InputEvent nextInput(const qwcore::PhaseState &phase,
                                    const qwcore::TypingDelta &typing) {
    using Cmd = qwcore::ShortcutCmd::Type;
    if (!phase.step)
        return qwcore::InputEvent::command({Cmd::skip, 0});
    switch (phase.step->kind) {
    case qwcore::StepKind::quiz:
        if (phase.quiz && !phase.quiz->chosen)
            return qwcore::InputEvent::command({Cmd::choose, 1});
        return qwcore::InputEvent{};
    case qwcore::StepKind::selfRate:
        return qwcore::InputEvent::command({Cmd::choose, 3});
    case qwcore::StepKind::listen:
        return qwcore::InputEvent{};
    default:
        if (!typing.nextKey.empty())
            return qwcore::InputEvent::character(typing.nextKey);
        return qwcore::InputEvent::command({Cmd::skip, 0});
    }
}

} // namespace testsupport
