// Whether what a screen shows is whole: a widget inside what it is drawn in, a label's text not
// cut, the parts of a scrolled view inside its viewport.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// What of `rect` (in `w`'s coordinates) shows in `top`: clipped by every widget it is drawn in.
inline QRect seen(const QWidget *w, const QWidget *top, QRect rect) {
    rect.translate(w->mapTo(top, QPoint()));
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        rect &= QRect(p->mapTo(top, QPoint()), p->size());
    return rect & top->rect();
}

// Whether `part` of `w` (all of it by default) shows whole in `top`.
inline ::testing::AssertionResult wholeInView(const QWidget *w, const QWidget *top,
                                              std::optional<QRect> part = std::nullopt) {
    const QRect rect = part.value_or(w->rect());
    const QRect r = seen(w, top, rect);
    if (!rect.isEmpty() && r.size() == rect.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << w->metaObject()->className() << " shows " << r.width() << "x" << r.height() << " of "
           << rect.width() << "x" << rect.height();
}

// A label's or a button's text, for messages.
inline QString textOf(const QWidget *w) {
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    return {};
}

// Whether `w` lies wholly inside every widget it is drawn in, up to `top`: nothing of it is
// clipped by a parent.
inline ::testing::AssertionResult insideParents(const QWidget *w, const QWidget *top) {
    QRect r = w->rect();
    for (const QWidget *at = w; at != top; at = at->parentWidget()) {
        r.translate(at->pos());
        const QWidget *parent = at->parentWidget();
        if (!QRect(QPoint(), parent->size()).contains(r))
            return ::testing::AssertionFailure()
                   << w->metaObject()->className() << " '"
                   << (w->objectName().isEmpty() ? textOf(w) : w->objectName()).toStdString()
                   << "' at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                   << " outside its " << parent->metaObject()->className() << " " << parent->width()
                   << "x" << parent->height();
    }
    return ::testing::AssertionSuccess();
}

// Whether `w` is whole where it is, or once its nearest scroll area is scrolled to it: inside
// every widget up to that area's content, or up to `top` where there is none.
inline ::testing::AssertionResult reachable(const QWidget *w, const QWidget *top) {
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *scroll = qobject_cast<const QScrollArea *>(p)) {
            top = scroll->widget();
            break;
        }
    return insideParents(w, top);
}

// Whether a label shows its whole text: on one line within its width, or wrapped within its
// height.
inline ::testing::AssertionResult wholeText(const QLabel *l) {
    const bool whole =
        l->wordWrap() ? l->height() >= l->heightForWidth(l->width())
                      : l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
    if (whole)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "'" << l->text().toStdString() << "' cut in " << l->width() << "x" << l->height();
}

// The shown `parts` that lie outside `viewport`, as "ClassName 'text' at top..bottom of
// 0..height"; `text` names a part (a label's or button's text by default).
inline std::vector<std::string>
partsOutOfView(const QWidget *viewport, const std::vector<QWidget *> &parts,
               const std::function<QString(const QWidget *)> &text = textOf) {
    std::vector<std::string> out;
    for (QWidget *w : parts) {
        if (!w->isVisible())
            continue;
        const QRect shown(w->mapTo(viewport, QPoint()), w->size());
        if (viewport->rect().contains(shown))
            continue;
        out.push_back(std::string(w->metaObject()->className()) + " '" + text(w).toStdString() +
                      "' at " + std::to_string(shown.top()) + ".." +
                      std::to_string(shown.bottom()) + " of 0.." +
                      std::to_string(viewport->height() - 1));
    }
    return out;
}

} // namespace testsupport
