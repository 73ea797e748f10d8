// Runs the whole program in-process for a road test, in a temporary home that the shared main
// sets up before anything reads a setting or a folder.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace program {
class Program;
}

namespace roadtest {

// The temporary home of this test process.
extern QTemporaryDir *home;

// Runs the program with `extra` arguments; `whileRunning` is called once its first page is
// painted and the learner's state is in (it loads while the window opens). Gives the program's
// exit code.
int runProgram(const std::function<void(program::Program &)> &whileRunning, QStringList extra = {});

// Saves the main window as "<name>-light.png" and "<name>-dark.png" in QW_SCREENSHOT_DIR, for
// looking at; does nothing when that is not set. The appearance is put back afterwards.
void screenshot(program::Program &p, const QString &name);

} // namespace roadtest
