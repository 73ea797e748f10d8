// The keys that hold on every screen: Return presses the focused button (a push button, a painted
// pill, a painted control read as a button) and runs the page's Enter anywhere else in the page;
// a window opened from one worked by keyboard shows its focus at once; a scroll area is no stop,
// and the control Tab moves to is scrolled into view.
#include "DesignSystem/KeyboardRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/Pill.h"

namespace {

// A painted card read as a button: it presses on Space, as such controls do here.
class PaintedCard : public QWidget {
public:
    explicit PaintedCard(QWidget *parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        designsystem::setAccessibleRole(this, QAccessible::Button);
        setAccessibleName(QStringLiteral("Grammar"));
    }
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Space) {
            ++presses;
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

void activate(QWidget *window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

TEST(KeyboardRules, ReturnPressesTheFocusedButtonAndThePagesEnterAppliesElsewhere) {
    int argc = 0;
    QApplication app(argc, nullptr);
    QWidget window;
    auto *page = new QWidget(&window);
    auto *column = new QVBoxLayout(page);
    (new QVBoxLayout(&window))->addWidget(page);
    int enters = 0;
    designsystem::bindPageEnter(page, [&enters] { ++enters; });
    auto *push = new QPushButton(QStringLiteral("Đăng nhập"));
    auto *pill = new designsystem::Pill(QStringLiteral("Grammar · 5 mới"));
    auto *card = new PaintedCard(page);
    auto *field = new QLineEdit;
    auto *box = new QCheckBox(QStringLiteral("Phiên âm"));
    for (QWidget *w : std::initializer_list<QWidget *>{push, pill, card, field, box})
        column->addWidget(w);
    int pushes = 0, pills = 0;
    QObject::connect(push, &QPushButton::clicked, [&pushes] { ++pushes; });
    QObject::connect(pill, &QAbstractButton::clicked, [&pills] { ++pills; });
    activate(&window);
    EXPECT_EQ(page->focusPolicy(), Qt::ClickFocus); // it takes the keyboard, but is no Tab stop

    struct Case {
        const char *name;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int pushes, pills, cards, enters;
    };
    const Case cases[] = {
        {"the page itself", page, Qt::Key_Return, Qt::NoModifier, 0, 0, 0, 1},
        {"a push button", push, Qt::Key_Return, Qt::NoModifier, 1, 0, 0, 0},
        {"a push button, keypad Enter", push, Qt::Key_Enter, Qt::KeypadModifier, 1, 0, 0, 0},
        {"a painted pill", pill, Qt::Key_Return, Qt::NoModifier, 0, 1, 0, 0},
        {"a painted card read as a button", card, Qt::Key_Return, Qt::NoModifier, 0, 0, 1, 0},
        {"a field", field, Qt::Key_Return, Qt::NoModifier, 0, 0, 0, 1},
        {"a check box", box, Qt::Key_Return, Qt::NoModifier, 0, 0, 0, 1},
        // Shift+Return is not Return: the button does nothing with it.
        {"a push button, Shift+Return", push, Qt::Key_Return, Qt::ShiftModifier, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pushes = pills = card->presses = enters = 0;
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.focus->hasFocus());
        QTest::keyClick(c.focus, c.key, c.modifiers);
        EXPECT_EQ(pushes, c.pushes);
        EXPECT_EQ(pills, c.pills);
        EXPECT_EQ(card->presses, c.cards);
        EXPECT_EQ(enters, c.enters);
    }
    EXPECT_FALSE(box->isChecked()); // Return is the page's there, not the box's
}

TEST(KeyboardRules, AWindowOpenedFromOneWorkedByKeyboardShowsItsFocusAtOnce) {
    int argc = 0;
    QApplication app(argc, nullptr);
    designsystem::installKeyboardRules();
    for (const bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard);
        QWidget window;
        activate(&window);
        // As a Tab in it leaves it (a window that comes up starts without).
        window.setAttribute(Qt::WA_KeyboardFocusChange, keyboard);
        auto *sheet = new QDialog(&window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        new QPushButton(QStringLiteral("Đóng"), sheet);
        sheet->open();
        EXPECT_EQ(sheet->testAttribute(Qt::WA_KeyboardFocusChange), keyboard);
        sheet->reject();
    }
}

TEST(KeyboardRules, AScrollAreaIsNoStopAndTabBringsTheNextControlIntoView) {
    int argc = 0;
    QApplication app(argc, nullptr);
    designsystem::installKeyboardRules();
    QWidget window;
    window.resize(300, 200);
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Trước"));
    auto *area = new QScrollArea;
    auto *content = new QWidget;
    auto *inside = new QVBoxLayout(content);
    inside->addSpacing(900);
    auto *far = new QPushButton(QStringLiteral("Xa"));
    inside->addWidget(far);
    area->setWidget(content);
    area->setWidgetResizable(true);
    column->addWidget(before);
    column->addWidget(area);
    activate(&window);
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(far->hasFocus()); // not the area on the way
    const QRect inView(far->mapTo(area->viewport(), QPoint(0, 0)), far->size());
    EXPECT_TRUE(area->viewport()->rect().contains(inView));
}

} // namespace
