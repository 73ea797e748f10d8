// What of a lesson step lies outside the step's visible area.
#pragma once

#include <QAbstractScrollArea>
#include <QWidget>

#include <string>
#include <vector>

#include "Study/Views/Pad/StudyPadView.h"
#include "Study/Views/Pad/TypedLine.h"
#include "support/WholeOnScreen.h"

namespace testsupport {

// The parts of the pad's step outside its viewport (a context card's or a passage's own scroll
// keeps its text: the card counts, not the text inside it), as "ClassName 'text' at top..bottom
// of 0..height".
inline std::vector<std::string> stepPartsOutOfView(studyviews::StudyPadView *pad) {
    std::vector<QWidget *> parts{pad->body()};
    for (QWidget *w : pad->body()->findChildren<QWidget *>()) {
        bool ownScroll = false;
        for (QWidget *up = w->parentWidget(); up && up != pad->body(); up = up->parentWidget())
            ownScroll = ownScroll || qobject_cast<QAbstractScrollArea *>(up);
        if (!ownScroll)
            parts.push_back(w);
    }
    return partsOutOfView(pad->stepScroll()->viewport(), parts, [](const QWidget *w) {
        if (auto *line = qobject_cast<const studyviews::CellLineView *>(w))
            return line->text();
        return textOf(w);
    });
}

} // namespace testsupport
