// The whole program by keyboard alone: every stop of the screen tour at 100 % and 150 %, light
// and dark, and at 135 % in light, each the scale it names. From the stop's first focus, Tab
// runs around to it again and reaches every enabled control, by its accessible role whatever its
// focus policy; every stop has a name and is a control, not a container; the picture changes
// where the focus leaves and where it lands; Return on a stop the program's Return rule presses
// (a button, a painted card) presses it; where one control keeps Tab for itself, F6 and Tab
// reach every button of its screen and Escape gives the keyboard back; every sheet and dialog
// can be left by keyboard alone; and no control is unnamed while its stop opens, changes or
// closes.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "DesignSystem/KeyboardRules.h"
#include "Features/Study/TypingView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Platform/FocusRing.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "ProgramRoad.h"
#include "Study/StudyStore.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "support/AccessibilityWalk.h"
#include "support/EventLoop.h"
#include "support/LearnerKeys.h"
#include "support/ScreenTour.h"
#include "support/ScriptedLearner.h"

namespace {

using roadtest::runProgram;
using testsupport::TourStop;

QString accessibleName(QWidget *w) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

using testsupport::describe;

// A button inside a standard control (a field's clear button, a tab bar's scroll arrows).
bool isPartOfControl(QWidget *w) {
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QLineEdit *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
            qobject_cast<QComboBox *>(p) || qobject_cast<QTabBar *>(p))
            return true;
    return false;
}

// What a learner operates: a button, check box, radio button, list of choices, slider, spin box,
// field, tab or tab list (a segmented picker), link or item that acts, whatever its focus policy.
bool isControlRole(QWidget *w) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface && (testsupport::isInteractiveRole(iface->role()) ||
                     iface->role() == QAccessible::MenuItem);
}

// What Tab should reach in `window`: every shown, enabled widget that takes the focus by Tab, and
// every control by its accessible role whatever its focus policy.
std::vector<QWidget *> tabTargets(QWidget *window) {
    std::vector<QWidget *> out;
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (QWidget *w : all)
        if (w->window() == window && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
            ((w->focusPolicy() & Qt::TabFocus) ||
             (w != window && !isPartOfControl(w) &&
              !w->testAttribute(Qt::WA_TransparentForMouseEvents) && isControlRole(w))))
            out.push_back(w);
    return out;
}

// A scroll area or a page that holds other stops: the keyboard has nothing to do there.
bool isContainer(QWidget *stop, const std::set<QWidget *> &stops) {
    if (qobject_cast<QAbstractScrollArea *>(stop) && !qobject_cast<QAbstractItemView *>(stop) &&
        !qobject_cast<QPlainTextEdit *>(stop) && !qobject_cast<QTextEdit *>(stop))
        return true;
    for (QWidget *other : stops)
        if (other != stop && stop->isAncestorOf(other))
            return true;
    return false;
}

// A stop Return presses by the program's own rule: a push or tool button, or a painted control
// read as a button (home's skill cards).
bool pressable(QWidget *w) {
    return designsystem::isReturnButton(w);
}

// Takes the press the Return rule hands a painted control (a Space key) to the control alone,
// with its signals held, and tells whether the control took it.
class PaintedPress : public QObject {
public:
    explicit PaintedPress(QWidget *target) : target_(target) { target->installEventFilter(this); }
    ~PaintedPress() override {
        if (target_)
            target_->removeEventFilter(this);
    }
    bool reached = false;
    bool taken = false;

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (object != target_ ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space)
            return false;
        const QSignalBlocker hold(target_);
        key->accept();
        static_cast<QObject *>(target_.data())->event(event);
        if (event->type() == QEvent::KeyPress) {
            reached = true;
            taken = key->isAccepted();
        }
        return true;
    }

private:
    QPointer<QWidget> target_;
};

// Return on a focused stop presses it; the press stops there, so that nothing it would do
// happens (a checkable one is put back).
bool returnPresses(QWidget *w) {
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        bool pressed = false;
        const bool checked = button->isChecked();
        const auto connection = QObject::connect(button, &QAbstractButton::pressed, button, [&] {
            pressed = true;
            button->blockSignals(true);
        });
        QTest::keyClick(button, Qt::Key_Return);
        QObject::disconnect(connection);
        button->blockSignals(false);
        if (button->isCheckable() && button->isChecked() != checked) {
            const QSignalBlocker block(button);
            button->setChecked(checked);
        }
        testsupport::flushEvents();
        return pressed;
    }
    PaintedPress press(w);
    QTest::keyClick(w, Qt::Key_Return);
    testsupport::flushEvents();
    return press.reached && press.taken;
}

QRect inWindow(QWidget *w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()).adjusted(-4, -4, 4, 4);
}

QImage picture(QWidget *window, const QRect &area) {
    testsupport::flushEvents();
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// Saves both pictures of a stop whose focus does not show in QW_SCREENSHOT_DIR, for looking at.
void keep(const QImage &before, const QImage &after, QWidget *w) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        return;
    static int serial = 0;
    const QString name = QStringLiteral("%1/walk-%2-%3")
                             .arg(out)
                             .arg(++serial)
                             .arg(QString::fromLatin1(w->metaObject()->className())
                                      .section(QStringLiteral("::"), -1));
    before.save(name + QStringLiteral("-before.png"));
    after.save(name + QStringLiteral("-after.png"));
}

// Whether the picture of `area` changes when the focus goes from `from` back to `to` (or, with
// no `from`, when `to` loses the focus): the focus is put back for a moment, so that both
// pictures have the same scroll positions.
bool focusChanges(QWidget *window, QWidget *from, QWidget *to, const QRect &area) {
    const QImage after = picture(window, area);
    if (from)
        from->setFocus(Qt::TabFocusReason);
    else
        to->clearFocus();
    const QImage before = picture(window, area);
    to->setFocus(Qt::TabFocusReason);
    testsupport::flushEvents();
    if (before == after)
        keep(before, after, to);
    return before != after;
}

// The names that end a sheet or dialog without doing anything else.
bool isCloseName(const QString &name) {
    static const QStringList names{QStringLiteral("Đóng"),       QStringLiteral("Huỷ"),
                                   QStringLiteral("Hủy"),        QStringLiteral("Xong"),
                                   QStringLiteral("Xong (Esc)"), QStringLiteral("Ở lại")};
    return names.contains(name);
}

struct Findings {
    QStringList lines;
    void add(const QString &what) { lines << what; }
};

// What the mouse presses in `window`: every shown, enabled button but those inside a standard
// control and those that let the mouse through.
std::vector<QAbstractButton *> mouseButtons(QWidget *window) {
    std::vector<QAbstractButton *> out;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->window() == window && b->isVisible() && b->isEnabled() &&
            !b->testAttribute(Qt::WA_TransparentForMouseEvents) && !isPartOfControl(b))
            out.push_back(b);
    return out;
}

// One round of `key` (Tab, or Tab among the buttons F6 reached) from the focus until it comes to
// its first stop again or stays put: every stop is named and a control, shows the focus where it
// lands and where it leaves, and Return presses it when it is a button. The stops go to `order`
// and `reached`; `onMove` sees every move. False when the walk cannot go on.
bool tabRound(QWidget *window, QWidget *shown, std::vector<QWidget *> &order,
              std::set<QWidget *> &reached, Findings &found,
              const std::function<void(QWidget *from, QWidget *to)> &onMove = {}) {
    QWidget *first = nullptr;
    // Whether the last stop shows its focus, known for sure once Tab has left it: a key surface
    // that keeps Tab for itself has no other stop to be told from.
    QString unshown;
    for (int press = 0; press < 250; ++press) {
        QWidget *from = QApplication::focusWidget();
        if (from && from->window() != window) {
            found.add(QStringLiteral("the focus left the window after ") + describe(from));
            return false;
        }
        // With nothing focused, the window takes the key.
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        testsupport::flushEvents();
        QWidget *to = QApplication::focusWidget();
        if (!to && !from && tabTargets(window).empty())
            return true; // a window with nothing to reach (the projector)
        if (!to || to->window() != window) {
            found.add(QStringLiteral("Tab from ") + describe(from) +
                      QStringLiteral(" took the focus out of the window to ") + describe(to) +
                      QStringLiteral(" in ") + describe(QApplication::activeWindow()));
            return false;
        }
        if (to != from && !unshown.isEmpty())
            found.add(unshown);
        unshown.clear();
        if (to == from) {
            // The only stop, or one that keeps Tab for itself (the study pad's listen key). A
            // key surface that holds the keyboard for the whole screen (the pad, the race, the
            // speaking screen) has no other place to tell it from; a control alone in a sheet
            // still shows its focus.
            if (!first) {
                reached.insert(to);
                order.push_back(to);
                if (to != window && pressable(to) &&
                    !focusChanges(window, nullptr, to, inWindow(to)))
                    found.add(QStringLiteral("no visible focus on ") + describe(to));
                if (accessibleName(to).isEmpty())
                    found.add(QStringLiteral("unnamed stop ") + describe(to));
            }
            return true;
        }
        if (onMove)
            onMove(from, to);
        if (to->visibleRegion().isEmpty() ||
            !window->rect().intersects(inWindow(to).adjusted(4, 4, -4, -4))) {
            found.add(QStringLiteral("the focus is out of view on ") + describe(to) +
                      QStringLiteral(" at %1,%2 in %3×%4")
                          .arg(inWindow(to).x() + 4)
                          .arg(inWindow(to).y() + 4)
                          .arg(window->width())
                          .arg(window->height()));
            keep(picture(window, window->rect()), picture(window, window->rect()), to);
        } else if (!focusChanges(window, from, to, inWindow(to)))
            unshown = QStringLiteral("no visible focus on ") + describe(to);
        if (from && from != shown && from != window && !from->isAncestorOf(to) &&
            !from->visibleRegion().isEmpty() && !qobject_cast<QAbstractScrollArea *>(from) &&
            !focusChanges(window, from, to, inWindow(from)))
            found.add(QStringLiteral("no change where the focus left ") + describe(from));
        if (to == first)
            return true;
        if (!first)
            first = to;
        if (reached.count(to)) {
            found.add(QStringLiteral("Tab runs in a loop that misses its first stop, at ") +
                      describe(to));
            return true;
        }
        reached.insert(to);
        order.push_back(to);
        if (accessibleName(to).isEmpty())
            found.add(QStringLiteral("unnamed stop ") + describe(to));
        if (pressable(to)) {
            const QString what = describe(to);
            const QPointer<QWidget> target(to), page(shown);
            if (!returnPresses(to))
                found.add(QStringLiteral("Return does not press ") + what);
            if (!target || !page || QApplication::focusWidget() != target) {
                found.add(QStringLiteral("Return on ") + what +
                          QStringLiteral(" did something else: the focus moved"));
                return false;
            }
        }
    }
    return true;
}

// A control that holds the keyboard for the whole screen (the pad, the race, the speaking screen)
// keeps Tab for itself: F6 takes the keyboard to the screen's buttons, Tab runs round them, and
// Escape, F6 and Shift+F6 give it back. False when the walk cannot go on.
bool regionRound(QWidget *window, QWidget *shown, QWidget *holder, std::vector<QWidget *> &order,
                 std::set<QWidget *> &reached, Findings &found) {
    if (mouseButtons(window).empty())
        return true;
    const QString from = describe(holder);
    const auto backTo = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const char *name) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        testsupport::flushEvents();
        if (QApplication::focusWidget() != holder)
            found.add(QString::fromLatin1(name) +
                      QStringLiteral(" in the buttons does not give the keyboard back to ") + from +
                      QStringLiteral(": it is on ") + describe(QApplication::focusWidget()));
        holder->setFocus(Qt::OtherFocusReason);
        testsupport::flushEvents();
    };
    const auto enter = [&] {
        QTest::keyClick(holder, Qt::Key_F6);
        testsupport::flushEvents();
        QWidget *in = QApplication::focusWidget();
        const bool entered = in && in != holder && in->window() == window;
        if (!entered)
            found.add(QStringLiteral("F6 does not take the keyboard from ") + from +
                      QStringLiteral(" to the screen's buttons"));
        return entered;
    };
    if (!enter())
        return true;
    if (!tabRound(window, shown, order, reached, found))
        return false;
    backTo(Qt::Key_Escape, Qt::NoModifier, "Escape");
    if (enter())
        backTo(Qt::Key_F6, Qt::NoModifier, "F6");
    if (enter())
        backTo(Qt::Key_F6, Qt::ShiftModifier, "Shift+F6");
    return true;
}

// A menu or a drop-down list: every item is named, the arrow keys reach every enabled one and
// show where they are, and Escape closes it.
void walkPopup(QWidget *popup, Findings &found) {
    const QPointer<QWidget> open(popup);
    const auto changes = [&](const QRect &area, const std::function<void()> &move) {
        const QImage before = picture(popup, area);
        move();
        testsupport::flushEvents();
        return picture(popup, area) != before;
    };
    if (auto *menu = qobject_cast<QMenu *>(popup)) {
        std::set<QAction *> items, reached;
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator()) {
                if (a->text().remove(QLatin1Char('&')).trimmed().isEmpty())
                    found.add(QStringLiteral("an unnamed menu item ") + a->objectName());
                if (a->isEnabled())
                    items.insert(a);
            }
        for (std::size_t i = 0; i < items.size() + 1; ++i) {
            QAction *next = nullptr;
            const bool shows = changes(popup->rect(), [&] {
                QTest::keyClick(menu, Qt::Key_Down);
                next = menu->activeAction();
            });
            if (!next)
                continue;
            if (!reached.insert(next).second)
                break;
            if (!shows && items.size() > 1)
                found.add(QStringLiteral("no visible mark on the menu item ") + next->text());
        }
        for (QAction *a : items)
            if (!reached.count(a))
                found.add(QStringLiteral("the arrow keys do not reach the menu item ") + a->text());
    } else if (auto *view = popup->findChild<QAbstractItemView *>()) {
        const QAbstractItemModel *model = view->model();
        std::set<int> rows, reached;
        for (int r = 0; model && r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex at = model->index(r, 0, view->rootIndex());
            if (at.data(Qt::DisplayRole).toString().trimmed().isEmpty() &&
                at.data(Qt::AccessibleTextRole).toString().trimmed().isEmpty())
                found.add(QStringLiteral("an unnamed item %1 in the list").arg(r));
            if (model->flags(at) & Qt::ItemIsEnabled)
                rows.insert(r);
        }
        QTest::keyClick(view, Qt::Key_Home);
        testsupport::flushEvents();
        reached.insert(view->currentIndex().row());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int from = view->currentIndex().row();
            const bool shows = changes(popup->rect(), [&] { QTest::keyClick(view, Qt::Key_Down); });
            const int to = view->currentIndex().row();
            if (to == from)
                break;
            reached.insert(to);
            if (!shows)
                found.add(QStringLiteral("no visible mark on the list's item %1").arg(to));
        }
        for (const int r : rows)
            if (!reached.count(r))
                found.add(QStringLiteral("the arrow keys do not reach the list's item %1").arg(r));
    }
    if (open && open->isVisible()) {
        QTest::keyClick(QApplication::focusWidget() &&
                                QApplication::focusWidget()->window() == popup
                            ? QApplication::focusWidget()
                            : popup,
                        Qt::Key_Escape);
        testsupport::flushEvents();
    }
    if (open && open->isVisible())
        found.add(QStringLiteral("Escape does not close it"));
}

void walk(const TourStop &stop, QWidget *shown, Findings &found) {
    QWidget *window = shown->window();
    if (window->windowType() == Qt::Popup) {
        walkPopup(window, found);
        return;
    }
    const bool sheetLike =
        stop.kind == TourStop::Kind::sheet || stop.kind == TourStop::Kind::dialog;
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // A sheet opened while the learner is on the keyboard shows where its focus is at once.
    const bool keyboardAtOpen =
        window->testAttribute(Qt::WA_KeyboardFocusChange) ||
        (sheetLike && owner && owner->testAttribute(Qt::WA_KeyboardFocusChange));
    if (!window->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != window)
        window->setFocus(Qt::OtherFocusReason);

    // Where the focus is at open, as it looks then.
    QPointer<QWidget> atOpen = QApplication::focusWidget();
    QRect openArea;
    QImage openPicture;
    if (keyboardAtOpen && atOpen && atOpen != shown && atOpen != window &&
        !qobject_cast<QAbstractScrollArea *>(atOpen.data())) {
        openArea = inWindow(atOpen);
        openPicture = picture(window, openArea);
    }

    std::vector<QWidget *> order;
    std::set<QWidget *> reached;
    if (!tabRound(window, shown, order, reached, found, [&](QWidget *from, QWidget *to) {
            if (from && from == atOpen && !openPicture.isNull() && !from->isAncestorOf(to) &&
                picture(window, openArea) == openPicture)
                found.add(QStringLiteral("no visible focus at open on ") + describe(from));
            openPicture = QImage();
        }))
        return;
    for (QWidget *w : order)
        if (isContainer(w, reached))
            found.add(QStringLiteral("a container is a stop: ") + describe(w));
    // A control that keeps Tab for itself holds the keyboard for the whole screen: its buttons
    // are reached by F6 and Tab.
    const auto unreached = [&] {
        for (QAbstractButton *b : mouseButtons(window))
            if (!reached.count(b))
                return true;
        return false;
    };
    const bool keySurface = order.size() == 1 && order.front() != window && unreached();
    if (keySurface && !regionRound(window, shown, order.front(), order, reached, found))
        return;
    for (QWidget *w : tabTargets(window))
        if (!reached.count(w) && !isContainer(w, {}))
            found.add(QStringLiteral("not reached by Tab: ") + describe(w));
    for (QAbstractButton *b : mouseButtons(window))
        if (!reached.count(b) && (keySurface || !(b->focusPolicy() & Qt::TabFocus)))
            found.add((keySurface ? QStringLiteral("a button neither Tab nor F6 reaches: ")
                                  : QStringLiteral("a button Tab does not reach: ")) +
                      describe(b));

    if (!sheetLike)
        return;
    // Left by keyboard: Escape, else Ctrl+W for a window of its own, else the button that closes
    // it, reached by Tab and pressed with Return.
    const QPointer<QWidget> open(window);
    std::vector<QKeyCombination> closeKeys{QKeyCombination(Qt::Key_Escape)};
    if (!qobject_cast<QDialog *>(window))
        closeKeys.push_back(QKeyCombination(Qt::ControlModifier, Qt::Key_W));
    for (const QKeyCombination keys : closeKeys) {
        // Both close the window while the key is handled.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        keys.key(), keys.keyboardModifiers());
        testsupport::flushEvents();
        if (!open || !open->isVisible())
            return;
    }
    for (QWidget *w : order)
        if (pressable(w) && isCloseName(accessibleName(w))) {
            w->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w, Qt::Key_Return);
            testsupport::flushEvents();
            if (!open || !open->isVisible())
                return;
        }
    found.add(QStringLiteral("cannot be left by keyboard"));
}

// A part of a page shown before it is in its page opens as a window of its own for a moment, and
// takes the keyboard from the window the learner works in.
class StrayWindows : public QObject {
public:
    StrayWindows() { qApp->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto *w = static_cast<QWidget *>(object);
            // A window the program means has a title; a popup (a menu, a list) has its owner.
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && !w->parentWidget() && w->windowTitle().isEmpty() &&
                type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
                seen << describe(w);
        }
        return false;
    }
};

// Every control that shows, takes the focus, changes its name or is enabled while a stop opens,
// is walked or closes (a button emptied while its page loads): one still unnamed once the
// events of that moment are handled is told.
class NameWatch : public QObject {
public:
    NameWatch() {
        qApp->installEventFilter(this);
        watch_ = this;
        previous_ = QAccessible::installUpdateHandler(&NameWatch::updated);
    }
    ~NameWatch() override {
        QAccessible::installUpdateHandler(previous_);
        watch_ = nullptr;
    }
    // The unnamed controls seen since the last call.
    QStringList take() {
        check();
        return std::exchange(seen_, {});
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::FocusIn:
        case QEvent::EnabledChange:
            if (object->isWidgetType())
                note(static_cast<QWidget *>(object));
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void updated(QAccessibleEvent *event) {
        if (watch_) {
            QObject *object = event->object();
            if (object && object->isWidgetType() &&
                (event->type() == QAccessible::NameChanged ||
                 event->type() == QAccessible::StateChanged ||
                 event->type() == QAccessible::ObjectShow || event->type() == QAccessible::Focus))
                watch_->note(static_cast<QWidget *>(object));
        }
        if (watch_ && watch_->previous_)
            watch_->previous_(event);
    }

    void note(QWidget *w) {
        pending_.push_back(w);
        if (pending_.size() == 1)
            QMetaObject::invokeMethod(this, &NameWatch::check, Qt::QueuedConnection);
    }

    void check() {
        for (const QPointer<QWidget> &w : std::exchange(pending_, {}))
            if (w && w->isVisible() && !isPartOfControl(w) &&
                !w->testAttribute(Qt::WA_TransparentForMouseEvents) && isControlRole(w) &&
                accessibleName(w).isEmpty() && !seen_.contains(describe(w)))
                seen_ << describe(w);
    }

    static inline NameWatch *watch_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<QPointer<QWidget>> pending_;
    QStringList seen_;
};

void walkTheTour(int size, testsupport::Appearance appearance) {
    QApplication::setCursorFlashTime(0); // a caret that blinks would change the pictures by itself
    const int code = runProgram([&](program::Program &p) {
        testsupport::ScreenTour tour(p);
        tour.setInterfaceSize(size);
        // The sizes the display tab offers are the scales they name.
        EXPECT_DOUBLE_EQ(hqxthemekit::ThemeContext::of(p.mainWindow()->sceneHost())->uiScale(),
                         size / 100.0);
        tour.setAppearance(appearance);
        StrayWindows strays;
        NameWatch names;
        // QW_WALK_STOPS, a pattern, walks only the stops whose names it matches.
        const QRegularExpression only(qEnvironmentVariable("QW_WALK_STOPS", QStringLiteral(".")));
        for (const TourStop &stop : tour.stops()) {
            if (!only.match(QString::fromStdString(stop.name)).hasMatch())
                continue;
            SCOPED_TRACE(stop.name + " at " + std::to_string(size) + " %, " +
                         (appearance == testsupport::Appearance::dark ? "dark" : "light"));
            Findings found;
            names.take();
            stop.run([&](QWidget *shown) { walk(stop, shown, found); });
            testsupport::flushEvents();
            for (const QString &unnamed : names.take())
                found.add(QStringLiteral("unnamed as it opened, changed or closed: ") + unnamed);
            for (const QString &stray : strays.seen)
                found.add(QStringLiteral("opened as a window of its own: ") + stray);
            strays.seen.clear();
            if (!found.lines.isEmpty())
                ADD_FAILURE() << stop.name << ":\n  "
                              << found.lines.join(QStringLiteral("\n  ")).toStdString();
        }
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
}

// One part of the walk for each size and appearance, that ctest runs side by side.
struct WalkPart {
    int size;
    testsupport::Appearance appearance;
};
constexpr WalkPart kWalkParts[] = {
    {100, testsupport::Appearance::light}, {100, testsupport::Appearance::dark},
    {135, testsupport::Appearance::light}, {150, testsupport::Appearance::light},
    {150, testsupport::Appearance::dark},
};
constexpr int kParts = QW_TEST_PARTS;
static_assert(kParts == std::size(kWalkParts) + 1, "one part per walk and one for the lesson");

class KeyboardWalk : public ::testing::TestWithParam<int> {};

TEST_P(KeyboardWalk, EveryStopByKeyboardAlone) {
    const WalkPart &part = kWalkParts[GetParam()];
    walkTheTour(part.size, part.appearance);
}

std::string partName(const ::testing::TestParamInfo<int> &info) {
    return std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Part, KeyboardWalk, ::testing::Range(0, int(std::size(kWalkParts))),
                         partName);

// On the lesson the pad keeps every key: F6 takes the keyboard to the screen's buttons, where
// letters type nothing and Return presses the focused one; Escape gives the keyboard back to the
// pad, where Escape asks to leave as before.
void lessonButtonsByKeyboard(program::Program &p) {
    app::AppCoordinator &app = *p.context().app;
    app.open("U03-v-u1", apptypes::Skill::vocab);
    studyscreen::TypingView *view = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        view = qobject_cast<studyscreen::TypingView *>(p.mainWindow()->root()->page());
        return view && view->host() && view->isVisible();
    }));
    QApplication::setActiveWindow(p.mainWindow());
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == view->pad(); }));
    study::StudyStore &store = view->host()->store();
    QKeyEvent first = testsupport::keyFor(testsupport::nextInput(store.phase(), store.typing()));
    QApplication::sendEvent(view->pad(), &first);
    testsupport::flushEvents();
    ASSERT_EQ(store.metrics().keys, 1u);

    QTest::keyClick(view->pad(), Qt::Key_F6);
    testsupport::flushEvents();
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    ASSERT_NE(button, nullptr) << "F6 left the keyboard on "
                               << describe(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(view->isAncestorOf(button));
    EXPECT_TRUE(platform::focusShown(button));

    // Letters and digits go nowhere while a button has the keyboard.
    const qwcore::TypingDelta typed = store.typing();
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_W, Qt::Key_1, Qt::Key_Backspace})
        QTest::keyClick(QApplication::focusWidget(), key);
    testsupport::flushEvents();
    EXPECT_EQ(store.metrics().keys, 1u);
    EXPECT_EQ(store.typing(), typed);
    EXPECT_EQ(QApplication::focusWidget(), button);

    // Tab goes round the buttons to the quick settings, and Return opens them.
    for (int i = 0; i < 12 && accessibleName(QApplication::focusWidget()) != "Cài đặt"; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *settings = QApplication::focusWidget();
    ASSERT_EQ(accessibleName(settings), "Cài đặt");
    QTest::keyClick(settings, Qt::Key_Return);
    QPointer<QDialog> sheet;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = view->findChild<QDialog *>();
        return sheet && sheet->isVisible();
    })) << "Return did not open the quick settings";
    sheet->reject();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    p.mainWindow()->activateWindow();
    QApplication::setActiveWindow(p.mainWindow());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return QApplication::activeWindow() == p.mainWindow(); }));
    settings->setFocus(Qt::ShortcutFocusReason);
    testsupport::flushEvents();
    ASSERT_EQ(QApplication::focusWidget(), settings);

    // Escape gives the keyboard back without asking; on the pad it asks to leave.
    QTest::keyClick(settings, Qt::Key_Escape);
    testsupport::flushEvents();
    EXPECT_EQ(QApplication::focusWidget(), view->pad());
    EXPECT_FALSE(view->exitAlert() && view->exitAlert()->isVisible());
    QTest::keyClick(view->pad(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return view->exitAlert() && view->exitAlert()->isVisible(); }));
    for (QAbstractButton *b : view->exitAlert()->buttons())
        if (view->exitAlert()->buttonRole(b) == QMessageBox::DestructiveRole)
            b->click();
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return app.screen().kind != app::Screen::Kind::typing; }));
}

class KeyboardLesson : public ::testing::TestWithParam<int> {};

TEST_P(KeyboardLesson, TheLessonsButtonsTakeTheKeyboardWithoutTypingAndGiveItBack) {
    const int code = runProgram([&](program::Program &p) {
        lessonButtonsByKeyboard(p);
        // Without asking, also when a check stopped half-way through the lesson.
        p.quitGuard().quit(shell::QuitGuard::Reason::sessionEnd);
    });
    EXPECT_EQ(code, 0);
}

// The last part.
INSTANTIATE_TEST_SUITE_P(Part, KeyboardLesson, ::testing::Values(kParts - 1), partName);

} // namespace
