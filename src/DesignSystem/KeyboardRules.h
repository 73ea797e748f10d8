#pragma once
// The program's keys that hold on every screen. Return (or Enter, without modifiers) presses the
// button that holds the focus, as Space does, before any Return shortcut of its page; a page's
// own Enter (its "(Enter)" button) applies while the page itself, a field or a control that is
// not a button holds the focus. A window opened while the learner works by keyboard shows its
// focus at once. A scroll area is no Tab stop, and the control Tab moves to is scrolled into
// view.

#include <functional>

class QWidget;

namespace designsystem {

// Puts the rules on the application, once; later calls do nothing.
void installKeyboardRules();

// Whether Return presses `widget` rather than going to its page: a push or tool button (not a
// check box or radio button), or a painted control read as a button.
bool isReturnButton(const QWidget *widget);

// Binds the page's Enter: Return and Enter without modifiers run `enter` while the keyboard is
// anywhere in `page` but on a button. The page takes the keyboard when it is shown or clicked,
// so that its Enter works at once, but it is no Tab stop of its own. Installs the rules above.
void bindPageEnter(QWidget *page, std::function<void()> enter);

} // namespace designsystem
