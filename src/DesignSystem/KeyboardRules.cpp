#include "DesignSystem/KeyboardRules.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

namespace designsystem {

namespace {

bool isReturn(const QKeyEvent *event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           !(event->modifiers() & ~Qt::KeypadModifier);
}

// The focused button a Return key event was sent to, else null.
QWidget *returnTarget(QObject *receiver, QEvent *event) {
    if (!receiver->isWidgetType() || !isReturn(static_cast<QKeyEvent *>(event)))
        return nullptr;
    auto *widget = static_cast<QWidget *>(receiver);
    if (widget != QApplication::focusWidget() || !widget->isEnabled() || !isReturnButton(widget))
        return nullptr;
    return widget;
}

void press(QWidget *widget) {
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    // A painted button presses on Space as the learner would press it.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &up);
}

class KeyboardRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // The button takes Return before the page's shortcut sees it.
            if (returnTarget(receiver, event)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (QWidget *button = returnTarget(receiver, event)) {
                press(button);
                return true;
            }
            break;
        case QEvent::Show:
            if (receiver->isWidgetType())
                inheritKeyboard(static_cast<QWidget *>(receiver));
            if (auto *box = qobject_cast<QMessageBox *>(receiver))
                nameButtonRow(box);
            break;
        case QEvent::Polish:
            // A scroll area holds controls; it is no stop of its own.
            if (auto *area = qobject_cast<QScrollArea *>(receiver))
                area->setFocusPolicy(Qt::NoFocus);
            break;
        case QEvent::FocusIn:
            if (receiver->isWidgetType())
                bringIntoView(static_cast<QWidget *>(receiver),
                              static_cast<QFocusEvent *>(event)->reason());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A control the keyboard moves to is scrolled into view in every scroll area around it, also
    // when the focus comes from outside them (the sidebar, the window's first stop).
    static void bringIntoView(QWidget *widget, Qt::FocusReason reason) {
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason)
            return;
        for (QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p);
                area && area->widget() && area->widget()->isAncestorOf(widget))
                area->ensureWidgetVisible(widget, 0, 0);
    }

    // A question's row of buttons is read by its question, not as an unnamed panel.
    static void nameButtonRow(QMessageBox *box) {
        auto *row = box->findChild<QDialogButtonBox *>();
        if (!row || !row->accessibleName().isEmpty())
            return;
        const QString question = box->text().isEmpty() ? box->windowTitle() : box->text();
        row->setAccessibleName(Qt::mightBeRichText(question)
                                   ? QTextDocumentFragment::fromHtml(question).toPlainText()
                                   : question);
    }

    // A window opened from one the keyboard works shows its focus from the start.
    static void inheritKeyboard(QWidget *window) {
        if (!window->isWindow() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip)
            return;
        QWidget *from = window->parentWidget() ? window->parentWidget()->window()
                                               : QApplication::activeWindow();
        if (from && from != window && from->testAttribute(Qt::WA_KeyboardFocusChange))
            window->setAttribute(Qt::WA_KeyboardFocusChange);
    }
};

} // namespace

void installKeyboardRules() {
    // Owned by the application: a later application gets the rules again.
    static QPointer<KeyboardRules> rules;
    if (rules || !qApp)
        return;
    rules = new KeyboardRules(qApp);
    qApp->installEventFilter(rules);
}

bool isReturnButton(const QWidget *widget) {
    if (!widget || qobject_cast<const QCheckBox *>(widget) ||
        qobject_cast<const QRadioButton *>(widget))
        return false;
    if (qobject_cast<const QAbstractButton *>(widget))
        return true;
    QAccessibleInterface *iface =
        QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
    if (!iface)
        return false;
    const QAccessible::Role role = iface->role();
    return role == QAccessible::Button || role == QAccessible::Link ||
           role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown;
}

void bindPageEnter(QWidget *page, std::function<void()> enter) {
    installKeyboardRules();
    page->setFocusPolicy(Qt::ClickFocus);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), page, enter);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
}

} // namespace designsystem
