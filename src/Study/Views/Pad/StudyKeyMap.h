#pragma once
// The one place where a key press on the study screen becomes an engine input event.

#include <optional>

#include <QString>
#include <Qt>

#include "QWCore/Records.h"

class QKeyEvent;

namespace studyviews {

// What the key map reads of a key press. Ctrl stands for the Command key of the key table and
// Alt for its Control key.
struct KeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString characters;

    static KeyPress from(const QKeyEvent &event);
    bool command() const { return modifiers.testFlag(Qt::ControlModifier); }
    bool control() const { return modifiers.testFlag(Qt::AltModifier); }
    bool shift() const { return modifiers.testFlag(Qt::ShiftModifier); }
    // From the key code first: with a modifier held the text may be empty.
    std::optional<int> digit() const;
};

namespace StudyKeyMap {

// At most one event for a key press in the given step; none leaves the key to the window.
std::optional<qwcore::InputEvent> event(const KeyPress &press, std::optional<qwcore::StepKind> step,
                                        bool quizAnswered);

} // namespace StudyKeyMap

} // namespace studyviews
