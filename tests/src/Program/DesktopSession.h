// A learner's desktop for the roads whose focus and activation only a window manager makes real:
// a virtual X server (Xvfb, on a display number it picks itself, so that tests running side by
// side never meet) with openbox managing its windows, started before the application and stopped
// by their process ids; and the learner's mouse and keyboard on it, as real X input (xdotool).
#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>

#include <sys/types.h>

namespace roadtest {

class DesktopSession {
public:
    // Starts the server and the window manager and waits until the manager runs; sets DISPLAY.
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Empty once the desktop runs, else what went wrong.
    const QString &error() const { return error_; }
    const QString &display() const { return display_; }

private:
    void start();

    QString error_;
    QString display_;
    pid_t server_ = 0;
    pid_t manager_ = 0;
};

// The learner's hands: every call has reached the X server when it returns, and the program reads
// it as it reads the learner's own input, sent to the window the manager gave the keyboard to.
class DesktopInput {
public:
    DesktopInput();
    ~DesktopInput();

    // A key by its X name ("Return", "shift+Return", "ctrl+2", "a", "space", "F6").
    bool key(const QString &keys);
    // Text as typed on the keyboard, letters outside the keyboard's map included.
    bool type(const QString &text);
    // A left click at a point of the screen.
    bool click(QPoint global);

private:
    bool run(const QString &command);
    bool send(const QString &command);

    QProcess tool_;
};

} // namespace roadtest
