/*
 * Brings up a private X desktop for GUI tests and feeds it synthetic input. A session forks Xvfb,
 * learns its display number through a pipe, exports it as DISPLAY, then forks openbox and polls
 * the root window until a manager shows up. Failures are kept as text in error_ rather than
 * thrown. Input goes through one long-running xdotool process, which finds the screen through the
 * inherited DISPLAY, so the session has to be constructed before the input object.
 */
#include "DesktopSession.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace roadtest {

namespace {

// Starts `argv` with `keepFd` open in it (-1: none); the child dies with this process.
pid_t spawn(const std::vector<QByteArray> &args, int keepFd) {
    // These pointers borrow the bytes held by args, so args must stay alive until execvp.
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent leaves here, also with -1 when fork fails; stop() ignores such a pid.
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would ever come, so the changed
    // parent pid is checked as well.
    if (getppid() != parent)
        _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
}

void stop(pid_t &pid) {
    if (pid <= 0)
        return;
    // Sends SIGTERM, then waits so that no zombie remains; zeroing the pid makes a second call
    // harmless.
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = 0;
}

// Whether a window manager has announced itself on the display's root window.
bool managerRuns(xcb_connection_t *c) {
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t *prop = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // One window id is 32 bits, so a set property yields 4 bytes and a missing one yields 0.
    const bool runs = prop && xcb_get_property_value_length(prop) == 4;
    free(prop);
    free(atom);
    return runs;
}

} // namespace

DesktopSession::DesktopSession() {
    start();
    if (!error_.isEmpty()) {
        stop(manager_);
        stop(server_);
    }
}

DesktopSession::~DesktopSession() {
    // The manager is a client of the server, so it goes first.
    stop(manager_);
    stop(server_);
}

void DesktopSession::start() {
    // The server writes the display it took to this pipe once it accepts clients.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error_ = QStringLiteral("no pipe for Xvfb");
        return;
    }
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    server_ = spawn({"Xvfb", "-displayfd", QByteArray::number(pipeFds[1]), "-screen", "0",
                     "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                    pipeFds[1]);
    // With the parent's write end closed, read() reports end of file if Xvfb exits without writing
    // a number, instead of blocking forever.
    close(pipeFds[1]);
    QByteArray number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (number.isEmpty()) {
        error_ = QStringLiteral("Xvfb did not start (is the package xvfb installed?)");
        return;
    }
    // If the pipe delivers "99" and a newline, the display becomes ":99".
    display_ = QStringLiteral(":") + QString::fromLatin1(number);
    // Must precede the openbox spawn, which inherits this environment.
    qputenv("DISPLAY", display_.toLatin1());

    manager_ = spawn({"openbox", "--sm-disable"}, -1);
    xcb_connection_t *connection = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error_ = QStringLiteral("no connection to ") + display_;
        return;
    }
    // Until openbox has taken the screen, or has ended.
    const QDeadlineTimer deadline(30000);
    bool runs = false;
    while (!(runs = managerRuns(connection)) && !deadline.hasExpired()) {
        int status = 0;
        if (waitpid(manager_, &status, WNOHANG) == manager_) {
            // The child is already reaped, so its pid is cleared to keep stop() from signalling an
            // unrelated process that reuses it.
            manager_ = 0;
            break;
        }
        QThread::msleep(10);
    }
    xcb_disconnect(connection);
    if (!runs)
        error_ = QStringLiteral("openbox did not take the display (is the package openbox "
                                "installed?)");
}

DesktopInput::DesktopInput() {
    // One xdotool for the whole road, reading its commands line by line.
    tool_.setProgram(QStringLiteral("xdotool"));
    tool_.setArguments({QStringLiteral("-")});
    tool_.setProcessChannelMode(QProcess::SeparateChannels);
    tool_.start();
    tool_.waitForStarted();
}

DesktopInput::~DesktopInput() {
    // End of input lets xdotool finish by itself; it is killed only after five seconds.
    tool_.closeWriteChannel();
    if (!tool_.waitForFinished(5000)) {
        tool_.kill();
        tool_.waitForFinished();
    }
}

bool DesktopInput::run(const QString &command) {
    if (!send(command)) {
        // Marks the test as failed without aborting it, so callers still need the returned value.
        ADD_FAILURE() << "xdotool did not take \"" << command.toStdString()
                      << "\": " << tool_.errorString().toStdString() << " "
                      << tool_.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool DesktopInput::send(const QString &command) {
    if (tool_.state() != QProcess::Running)
        return false;
    // Reading a property of the screen takes a round trip: the input before it has reached the
    // server when the answer comes.
    tool_.write((command + QStringLiteral("\nget_desktop\n")).toUtf8());
    while (!tool_.canReadLine())
        if (!tool_.waitForReadyRead(10000))
            return false;
    // Consumes the answer to get_desktop, so that the next call doesn't mistake it for its own.
    tool_.readLine();
    return true;
}

bool DesktopInput::key(const QString &keys) {
    return run(QStringLiteral("key ") + keys);
}

bool DesktopInput::type(const QString &text) {
    return run(QStringLiteral("type ") + text);
}

bool DesktopInput::click(QPoint global) {
    // Two commands share one round trip: the point (40, 25) sends "mousemove 40 25", then "click
    // 1", and send() appends a single query after both.
    return run(QStringLiteral("mousemove %1 %2\nclick 1").arg(global.x()).arg(global.y()));
}

} // namespace roadtest
