// What of a lesson step lies outside the step's visible area.
#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <string>
#include <vector>

#include "Study/Views/Pad/BilingualRows.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "Study/Views/Pad/TypedLine.h"
#include "support/WholeOnScreen.h"

namespace testsupport {

// The parts of the pad's step (a context card's or a passage's own scroll keeps its text: the
// card counts, not the text inside it).
inline std::vector<QWidget *> stepParts(studyviews::StudyPadView *pad) {
    std::vector<QWidget *> parts{pad->body()};
    for (QWidget *w : pad->body()->findChildren<QWidget *>()) {
        bool ownScroll = false;
        for (QWidget *up = w->parentWidget(); up && up != pad->body(); up = up->parentWidget())
            ownScroll = ownScroll || qobject_cast<QAbstractScrollArea *>(up);
        if (!ownScroll)
            parts.push_back(w);
    }
    return parts;
}

// The parts of the pad's step outside its viewport, as "ClassName 'text' at top..bottom of
// 0..height".
inline std::vector<std::string> stepPartsOutOfView(studyviews::StudyPadView *pad) {
    const std::vector<QWidget *> parts = stepParts(pad);
    return partsOutOfView(pad->stepScroll()->viewport(), parts, [](const QWidget *w) {
        if (auto *line = qobject_cast<const studyviews::CellLineView *>(w))
            return line->text();
        return textOf(w);
    });
}

// What the learner acts on in the pad's step, in the widget returned: the typed row (the part
// being typed where the row is taller than the step's viewport), the bilingual row being typed,
// or the whole content of a step without typing.
inline std::pair<QWidget *, QRect> activePart(studyviews::StudyPadView *pad) {
    studyviews::StepBody *body = pad->body();
    const int room = pad->stepScroll()->viewport()->height();
    if (QWidget *row = body->typedRow(); row && row->isVisible()) {
        QRect part = row->rect();
        if (row->height() > room)
            part = row->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return {row, part};
    }
    if (auto *rows = body->findChild<studyviews::BilingualRows *>(); rows && rows->isVisible()) {
        if (rows->height() <= room)
            return {rows, rows->rect()};
        for (int i = 0; i < rows->rowCount(); ++i)
            for (const qwcore::CharCell &cell : rows->row(i)->cells())
                if (cell.state == qwcore::SemanticCharState::cursor)
                    return {rows->row(i), rows->row(i)->rect()};
        return {rows->row(0), rows->row(0)->rect()};
    }
    QWidget *content = body->content() ? body->content() : body;
    return {content, content->rect()};
}

// Where the pad's step is not as the learner needs it: with no scroll, any part outside the
// step's viewport; where the step scrolls, the part the learner acts on outside the viewport,
// or a part the scroll cannot reach.
inline std::vector<std::string> stepNotInView(studyviews::StudyPadView *pad) {
    QScrollArea *scroll = pad->stepScroll();
    const bool scrolls = scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                         scroll->verticalScrollBar()->maximum() > 0;
    if (!scrolls)
        return stepPartsOutOfView(pad);
    std::vector<std::string> out;
    const auto [active, part] = activePart(pad);
    const QRect shown(active->mapTo(scroll->viewport(), part.topLeft()), part.size());
    if (part.isEmpty() || !scroll->viewport()->rect().contains(shown))
        out.push_back(std::string(active->metaObject()->className()) + " being typed at " +
                      std::to_string(shown.top()) + ".." + std::to_string(shown.bottom()) +
                      " of a scrolled step 0.." + std::to_string(scroll->viewport()->height() - 1));
    for (QWidget *w : stepParts(pad))
        if (w->isVisible())
            if (const auto inside = insideParents(w, scroll->widget()); !inside)
                out.push_back(inside.message());
    return out;
}

} // namespace testsupport
