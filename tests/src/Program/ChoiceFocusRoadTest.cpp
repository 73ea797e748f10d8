// A choice made by keyboard keeps the keyboard's place: on every pane of the main window (each
// tab of a pane with tabs), at 100 % and 150 %, each choosing control (segmented pickers,
// drop-downs, tab bars, radio groups, sliders) is given the focus as Tab gives it, and two arrows
// choose a neighbour and back. After each arrow the control still has the focus and lies in view,
// and no scrolled area around it has moved; then Tab goes on to the stop it went to before.
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DesignSystem/SystemScale.h"
#include "HQXThemeKit/Segmented.h"
#include "Program/Program.h"
#include "Program/Shell/QuitGuard.h"
#include "ProgramRoad.h"
#include "support/AccessibilityWalk.h"
#include "support/ScreenTour.h"

namespace {

using roadtest::runProgram;
using testsupport::TourStop;

enum class Kind { segmented, dropDown, tabs, radio, slider };

std::optional<Kind> choosing(QWidget *w) {
    if (qobject_cast<hqxthemekit::Segmented *>(w))
        return Kind::segmented;
    if (qobject_cast<QComboBox *>(w))
        return Kind::dropDown;
    if (qobject_cast<QTabBar *>(w))
        return Kind::tabs;
    if (qobject_cast<QRadioButton *>(w))
        return Kind::radio;
    if (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w))
        return Kind::slider;
    return std::nullopt;
}

// The exclusive radio buttons that `w` is chosen among.
std::vector<QRadioButton *> radioGroup(QWidget *w) {
    std::vector<QRadioButton *> group;
    if (w->parentWidget())
        for (QRadioButton *r :
             w->parentWidget()->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (r->autoExclusive() && r->isVisible())
                group.push_back(r);
    return group;
}

struct Chosen {
    QVariant value;
    int options = 0;
};

Chosen chosen(QWidget *w, Kind kind) {
    switch (kind) {
    case Kind::segmented: {
        auto *s = static_cast<hqxthemekit::Segmented *>(w);
        return {s->selection(), int(s->options().size())};
    }
    case Kind::dropDown: {
        auto *c = static_cast<QComboBox *>(w);
        return {c->currentIndex(), c->count()};
    }
    case Kind::tabs: {
        auto *t = static_cast<QTabBar *>(w);
        return {t->currentIndex(), t->count()};
    }
    case Kind::radio: {
        const auto group = radioGroup(w);
        int checked = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked())
                checked = int(i);
        return {checked, int(group.size())};
    }
    case Kind::slider: {
        auto *s = static_cast<QAbstractSlider *>(w);
        return {s->value(), s->maximum() > s->minimum() ? 2 : 1};
    }
    }
    return {};
}

// The arrow that chooses the next option, and the one that chooses the option before.
std::pair<Qt::Key, Qt::Key> arrows(Kind kind) {
    switch (kind) {
    case Kind::dropDown:
    case Kind::radio:
        return {Qt::Key_Down, Qt::Key_Up};
    default:
        return {Qt::Key_Right, Qt::Key_Left};
    }
}

using testsupport::describe;

// Whether the focus is on `control`, or for a radio button on one of its group.
bool holds(QWidget *control, Kind kind) {
    QWidget *focus = QApplication::focusWidget();
    if (!control || !focus)
        return false;
    if (kind == Kind::radio)
        for (QRadioButton *r : radioGroup(control))
            if (r == focus)
                return true;
    return focus == control;
}

// The scroll positions of every scrolled area around `w`.
std::vector<std::pair<QPointer<QAbstractScrollArea>, QPoint>> scrollsAround(QWidget *w) {
    std::vector<std::pair<QPointer<QAbstractScrollArea>, QPoint>> out;
    for (QWidget *at = w->parentWidget(); at; at = at->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(at))
            out.push_back({area, QPoint(area->horizontalScrollBar()->value(),
                                        area->verticalScrollBar()->value())});
    return out;
}

// Brings `w` into view as Tab does and gives it the focus.
void focusAsTabDoes(QWidget *w) {
    w->setFocus(Qt::TabFocusReason);
    for (QWidget *at = w->parentWidget(); at; at = at->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(at))
            area->ensureWidgetVisible(w);
    testsupport::flushEvents();
}

bool inView(QWidget *w) {
    const QRect shown(w->mapTo(w->window(), QPoint()), w->size());
    QRect clip = w->window()->rect();
    for (QWidget *at = w->parentWidget(); at && at != w->window(); at = at->parentWidget())
        clip &= QRect(at->mapTo(w->window(), QPoint()), at->size());
    return clip.intersects(shown) && clip.contains(shown.center());
}

void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    if (QWidget *focus = QApplication::focusWidget())
        QTest::keyClick(focus, key, mods);
    testsupport::flushEvents();
}

// The choosing controls of `page` that the keyboard reaches now.
std::vector<QPointer<QWidget>> choosers(QWidget *page) {
    std::vector<QPointer<QWidget>> out;
    std::set<QWidget *> groups;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const auto kind = choosing(w);
        if (!kind || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // A radio group is one control.
        if (*kind == Kind::radio && !groups.insert(w->parentWidget()).second)
            continue;
        out.emplace_back(w);
    }
    return out;
}

// Two arrows on `control`, to a neighbour and back, then Tab. Returns whether the control was
// tried (it offers a choice).
bool tryChoice(QWidget *page, QWidget *control) {
    const Kind kind = *choosing(control);
    const std::string name = describe(control).toStdString();
    SCOPED_TRACE(name);
    const Chosen before = chosen(control, kind);
    if (before.options < 2)
        return false;
    // Where Tab goes from the control, before any choice.
    focusAsTabDoes(control);
    press(Qt::Key_Tab);
    const QString next = describe(QApplication::focusWidget());
    const bool nextInPage = page->isAncestorOf(QApplication::focusWidget());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    if (!holds(control, kind)) {
        ADD_FAILURE() << "Shift+Tab from " << next.toStdString() << " went to "
                      << describe(QApplication::focusWidget()).toStdString();
        return true;
    }
    const auto scrolls = scrollsAround(control);

    auto [forward, back] = arrows(kind);
    press(forward);
    if (holds(control, kind) && chosen(control, kind).value == before.value) {
        // At the last option: the other way first.
        std::swap(forward, back);
        press(forward);
    }
    for (const Qt::Key key : {forward, back}) {
        SCOPED_TRACE(key == forward ? "after the first arrow" : "after the arrow back");
        if (key == back)
            press(back);
        QWidget *focus = QApplication::focusWidget();
        if (!holds(control, kind)) {
            ADD_FAILURE() << "the focus went to " << describe(focus).toStdString();
            return true;
        }
        EXPECT_TRUE(inView(focus)) << "the control is out of view";
        const QVariant now = chosen(control, kind).value;
        if (key == forward) {
            EXPECT_NE(now, before.value) << "the arrow chose nothing";
        } else {
            EXPECT_EQ(now, before.value) << "the arrow back did not choose the first option";
        }
        for (const auto &[area, at] : scrolls) {
            if (!area) {
                ADD_FAILURE() << "a scrolled area around the control went away";
                return true;
            }
            EXPECT_EQ(
                QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()),
                at)
                << describe(area).toStdString() << " scrolled";
        }
    }
    press(Qt::Key_Tab);
    QWidget *after = QApplication::focusWidget();
    EXPECT_EQ(describe(after), next) << "Tab after the choice";
    // From the page's last control Tab goes on to the sidebar, as it did before the choice.
    if (nextInPage) {
        EXPECT_TRUE(after && page->isAncestorOf(after))
            << "Tab after the choice left the page for " << describe(after).toStdString();
    }
    return true;
}

// Every choosing control of the page, in each tab of its tab widgets.
int tryEveryChoice(QWidget *page) {
    int tried = 0;
    std::set<std::string> seen;
    const auto tryShown = [&] {
        for (const QPointer<QWidget> &control : choosers(page)) {
            if (!control || !control->isVisible())
                continue;
            // Controls shown in every tab are tried once.
            const std::string key =
                describe(control).toStdString() + "@" + std::to_string(quintptr(control.data()));
            if (!seen.insert(key).second)
                continue;
            tried += tryChoice(page, control) ? 1 : 0;
        }
    };
    tryShown();
    for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        const int first = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == first)
                continue;
            SCOPED_TRACE("tab " + tabs->tabText(i).toStdString());
            tabs->setCurrentIndex(i);
            testsupport::flushEvents();
            tryShown();
        }
        tabs->setCurrentIndex(first);
        testsupport::flushEvents();
    }
    return tried;
}

TEST(ChoiceFocusRoad, EveryChoiceKeepsTheKeyboardsPlaceAndThePagesScroll) {
    const int code = runProgram([](program::Program &p) {
        p.context().systemBodySize = [] { return designsystem::SystemScale::kBaseBodySize; };
        testsupport::ScreenTour tour(p);
        std::map<std::string, int> tried;
        for (const int size : {100, 150}) {
            tour.setInterfaceSize(size);
            for (const TourStop &stop : tour.stops()) {
                if (stop.kind != TourStop::Kind::pane)
                    continue;
                SCOPED_TRACE(stop.name + " at " + std::to_string(size) + " %");
                stop.run([&](QWidget *page) { tried[stop.name] += tryEveryChoice(page); });
            }
        }
        // The pages that offer choices were tried: the walk found their controls.
        for (const char *page :
             {"skill page: vocab", "skill page: writing", "skill page: reading",
              "skill page: listening", "statistics", "theme studio", "settings pane"})
            EXPECT_GT(tried[page], 0) << page << " offered no choice to try";
        p.quitGuard().quit(shell::QuitGuard::Reason::sessionEnd);
    });
    EXPECT_EQ(code, 0);
}

} // namespace
