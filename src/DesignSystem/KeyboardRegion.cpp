/*
 * Lets the keyboard travel between a screen's main control and its buttons. Two shortcuts call
 * toggle(), which enters at the first button or returns to the control the holder callback names.
 * focus() installs this object as an event filter on each button it reaches, and the filter turns
 * key presses into move(), leave() or nothing. The button list is built anew at each use, so
 * buttons shown, hidden or disabled in between are accounted for.
 */
#include "DesignSystem/KeyboardRegion.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTabBar>
#include <QWidget>

namespace designsystem {

namespace {

// A button that is a part of a standard control (a field's clear button, a tab bar's arrows).
bool insideControl(const QWidget *button) {
    // Stops at the window, so controls beyond it do not count.
    for (const QWidget *p = button->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QLineEdit *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QComboBox *>(p) || qobject_cast<const QTabBar *>(p))
            return true;
    return false;
}

bool isReturnOrSpace(const QKeyEvent *key) {
    return key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
           key->key() == Qt::Key_Enter;
}

} // namespace

KeyboardRegion::KeyboardRegion(QWidget *screen, std::function<QWidget *()> holder)
    : QObject(screen), screen_(screen), holder_(std::move(holder)) {
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        // Both keys do the same, as there are only two places to go between.
        auto *shortcut = new QShortcut(keys, screen, this, &KeyboardRegion::toggle);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // A held key goes there once, not back and forth.
        shortcut->setAutoRepeat(false);
    }
}

QList<QAbstractButton *> KeyboardRegion::buttons() const {
    QList<QAbstractButton *> out;
    if (!screen_)
        return out;
    QWidget *top = screen_->window();
    QWidget *w = top->nextInFocusChain();
    // The focus chain is a ring, so the walk ends on returning to the window itself; the guard
    // bounds it should that never happen.
    for (int guard = 0; w && w != top && guard < 100000; w = w->nextInFocusChain(), ++guard) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        // The window test leaves out buttons in separate windows. Buttons transparent to the mouse
        // are skipped too, as they cannot be clicked either.
        if (button && button->window() == top && screen_->isAncestorOf(button) &&
            button->isVisible() && button->isEnabled() &&
            !button->testAttribute(Qt::WA_TransparentForMouseEvents) && !insideControl(button))
            out.push_back(button);
    }
    return out;
}

bool KeyboardRegion::holdsKeyboard() const {
    // A cast of the focus widget gives null for anything but a button, and for no focus at all.
    auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    return focused && buttons().contains(focused);
}

void KeyboardRegion::toggle() {
    if (holdsKeyboard())
        leave();
    else
        enter();
}

void KeyboardRegion::enter() {
    QWidget *holder = holder_ ? holder_() : nullptr;
    const QList<QAbstractButton *> all = buttons();
    // With no holder there would be nowhere to return to, so the keyboard is not taken from its
    // present place.
    if (!holder || all.isEmpty())
        return;
    focus(all.front());
}

void KeyboardRegion::leave() {
    // The holder is asked again here, as it may have changed since enter(); if there is none, the
    // focus stays on the button.
    if (QWidget *holder = holder_ ? holder_() : nullptr)
        holder->setFocus(Qt::OtherFocusReason);
}

void KeyboardRegion::move(int step) {
    const QList<QAbstractButton *> all = buttons();
    if (all.isEmpty())
        return;
    const qsizetype at = all.indexOf(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    const qsizetype n = all.size();
    // Adding n after the first remainder handles C++'s negative results: with 4 buttons, -1 from
    // index 0 gives -1, then 3, the last one. If the focused widget is not in the list, moving
    // starts at the first button.
    focus(at < 0 ? all.front() : all.at(((at + step) % n + n) % n));
}

// Qt keeps a single entry for a filter installed twice on one object, so coming back to a button
// does not handle its keys twice.
void KeyboardRegion::focus(QAbstractButton *button) {
    // The buttons are no Tab stops: their keys are taken here while one holds the keyboard.
    button->installEventFilter(this);
    // A key moved the keyboard: the ring shows, and a button in a scroll area comes into view.
    button->setFocus(Qt::ShortcutFocusReason);
}

bool KeyboardRegion::eventFilter(QObject *watched, QEvent *event) {
    // The filter stays on a button after the focus leaves it, so events sent to a button without
    // the focus pass through untouched.
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !buttons().contains(button)) {
        // The button has been hidden, disabled or moved out of the screen; it is let go, and
        // focus() installs the filter again if it returns.
        watched->removeEventFilter(this);
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false; // the window's shortcuts
    switch (key->key()) {
    case Qt::Key_Tab:
        // Shift+Tab can arrive as Tab with the Shift modifier or as Backtab, so both forms go
        // backwards.
        move(mods & Qt::ShiftModifier ? -1 : 1);
        return true;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up:
        move(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        move(1);
        return true;
    case Qt::Key_Escape:
        leave();
        return true;
    default:
        break;
    }
    // Only the first press goes through to the button. Repeats from a held key fall to the return
    // below and are swallowed, as is any other key that carries text; keys without text, such as
    // F6, pass on.
    if (isReturnOrSpace(key) && !key->isAutoRepeat())
        return false; // the button's press
    // Anything else would reach the screen's own keys behind the button.
    return !key->text().isEmpty() || isReturnOrSpace(key);
}

} // namespace designsystem
