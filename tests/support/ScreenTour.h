// A tour of the running program: every screen and pane of the page table, every sheet, dialog
// and overlay it opens and each kind of lesson step, as named stops that open themselves, show
// their widget to a visitor and close again; and the interface size and appearance to see them
// in. The program is started by the caller (the road tests' `runProgram`); the tour puts its main
// window at the default 1200 × 760.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace program {
class Program;
}

namespace testsupport {

enum class Appearance { light, dark };

struct TourStop {
    enum class Kind {
        screen,  // a full-window screen of the page table
        pane,    // a pane of the main screen, beside the sidebar
        step,    // a kind of lesson step on the typing screen
        sheet,   // a window-modal sheet over the main window
        dialog,  // a window or message box of its own
        overlay, // a cover over the main window's content
    };
    std::string name;
    Kind kind;
    // Opens the stop, calls the visit with the widget that shows it (the page for a screen, pane
    // or step; the sheet, dialog or window itself; the overlay) once it is on screen and laid out,
    // and closes it again unless the visit did. A stop that does not open fails the test that
    // runs it and calls no visit.
    std::function<void(const std::function<void(QWidget *)> &visit)> run;
};

class ScreenTour {
public:
    explicit ScreenTour(program::Program &program);
    ~ScreenTour();
    ScreenTour(const ScreenTour &) = delete;
    ScreenTour &operator=(const ScreenTour &) = delete;

    const std::vector<TourStop> &stops() const;

    // The interface size as the display tab's "Cỡ giao diện" stores it (100, 115, 135, 150);
    // returns once the main window has taken it.
    void setInterfaceSize(int percent);
    // The appearance of the theme in force; returns once the window shows it.
    void setAppearance(Appearance appearance);

    // Runs every stop at each size and appearance, sizes outermost.
    void visitEach(const std::vector<int> &sizes, const std::vector<Appearance> &appearances,
                   const std::function<void(const TourStop &, QWidget *)> &visit);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Runs posted events, timers due now and pending layouts a few times over.
void flushEvents();

} // namespace testsupport
