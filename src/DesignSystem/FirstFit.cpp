/*
 * Picks one of several widgets by width and keeps it, alone, shown and filling the container. The
 * choice rests on choose(), which both place() and the size queries use, so the height reported
 * for a width belongs to the alternative that will be shown at that width. Resizes and layout
 * requests from an alternative lead back to place(), and currentChanged goes out only when the
 * index differs. Alternatives have to be added in order of preference, as the earliest fit wins.
 */
#include "DesignSystem/FirstFit.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace designsystem {

namespace {

// The larger of the layout's own minimum and one set explicitly on the widget, so neither is
// undercut.
int minimumWidthOf(const QWidget *w) {
    return std::max(w->minimumSizeHint().width(), w->minimumWidth());
}

// The first widget under `root` that Tab reaches.
QWidget *firstStop(QWidget *root) {
    // isVisibleTo asks whether the widget would show if root did, so the search also works before
    // the window is on screen.
    for (QWidget *w : root->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root) && w->isEnabled())
            return w;
    return nullptr;
}

} // namespace

int firstFitting(const std::vector<int> &minimumWidths, int width) {
    for (std::size_t i = 0; i < minimumWidths.size(); ++i)
        if (minimumWidths[i] <= width)
            return int(i);
    // With minimum widths 300 and 200, a width of 250 gives index 1, and so does 100, where
    // nothing fits. An empty list gives 0 - 1 = -1.
    return int(minimumWidths.size()) - 1;
}

FirstFit::FirstFit(QWidget *parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask for heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FirstFit::addAlternative(QWidget *alternative) {
    alternative->setParent(this);
    alternative->hide();
    alternative->installEventFilter(this);
    alternatives_.push_back(alternative);
    updateGeometry();
    place();
}

QWidget *FirstFit::current() const {
    return current_ < 0 ? nullptr : alternatives_[std::size_t(current_)];
}

int FirstFit::choose(int width) const {
    std::vector<int> widths;
    for (const QWidget *w : alternatives_)
        widths.push_back(minimumWidthOf(w));
    return firstFitting(widths, width);
}

int FirstFit::heightForWidth(int width) const {
    const int index = choose(width);
    if (index < 0)
        return 0;
    const QWidget *w = alternatives_[std::size_t(index)];
    // A negative height stands for "does not depend on width" and falls back to the size hint
    // below; the minimum height is the floor in both cases.
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    return std::max(h < 0 ? w->sizeHint().height() : h, w->minimumSizeHint().height());
}

QSize FirstFit::sizeHint() const {
    if (alternatives_.empty())
        return {0, 0};
    // The preferred width is that of the first alternative, the favoured one, while the minimum
    // comes from the last, the fallback.
    const int width = alternatives_.front()->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize FirstFit::minimumSizeHint() const {
    if (alternatives_.empty())
        return {0, 0};
    const int width = minimumWidthOf(alternatives_.back());
    return {width, heightForWidth(width)};
}

void FirstFit::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool FirstFit::eventFilter(QObject *watched, QEvent *event) {
    // An alternative whose content changed size may change the choice and the height.
    if (event->type() == QEvent::LayoutRequest &&
        std::find(alternatives_.begin(), alternatives_.end(), watched) != alternatives_.end()) {
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void FirstFit::place() {
    if (alternatives_.empty() || width() <= 0)
        return;
    const int index = choose(width());
    QWidget *next = alternatives_[std::size_t(index)];
    // Set before the index test, because a resize that keeps the same alternative must still
    // resize it.
    next->setGeometry(rect());
    if (index == current_)
        return;
    QWidget *before = current();
    // Read before hide(), since Qt moves the focus off a widget that is being hidden.
    const bool hadFocus = before && before->isAncestorOf(QApplication::focusWidget());
    current_ = index;
    next->show();
    if (before)
        before->hide();
    // The keyboard stays in the control: it moves to the new arrangement's first stop.
    if (hadFocus)
        if (QWidget *stop = firstStop(next))
            stop->setFocus(Qt::OtherFocusReason);
    emit currentChanged(index);
}

} // namespace designsystem
