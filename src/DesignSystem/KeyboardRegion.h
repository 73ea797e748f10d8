#pragma once
// The keyboard's road to the buttons of a screen whose one control holds the keyboard for the
// whole screen and keeps Tab for itself (the study pad, the race, the speaking screen). F6 or
// Shift+F6 takes the keyboard from that control to the screen's buttons; Tab, Shift+Tab and the
// arrow keys move among them, round, showing the focus ring; Return or Space press the one that
// has it; F6, Shift+F6 or Escape give the keyboard back. The buttons stay out of the window's Tab
// chain and a click leaves the keyboard where it is. While a button holds the keyboard, a key it
// does not take goes nowhere: the screen's own keys (letters typed into the race, Escape) apply
// only while its control holds the keyboard.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QWidget;

namespace designsystem {

class KeyboardRegion : public QObject {
    Q_OBJECT

public:
    // `screen` holds the buttons and the keys; `holder` gives the control that holds the keyboard,
    // null while none does (F6 then does nothing).
    KeyboardRegion(QWidget *screen, std::function<QWidget *()> holder);

    // Every shown, enabled button of the screen in its window, in the order of the window's focus
    // chain, but for the buttons inside a field or a tab bar.
    QList<QAbstractButton *> buttons() const;
    // Whether one of them holds the keyboard.
    bool holdsKeyboard() const;
    // F6 and Shift+F6: to the buttons from the control, or back.
    void toggle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enter();
    void leave();
    void move(int step);
    void focus(QAbstractButton *button);

    QPointer<QWidget> screen_;
    std::function<QWidget *()> holder_;
};

} // namespace designsystem
