/*
 * Carries SIGTERM and SIGINT out of the signal handler into the event loop. `onSignal` writes a
 * byte to one end of a socket pair, a notifier on the other end wakes the loop, and `terminate` is
 * emitted there. `install` has to succeed first; the constructor calls it when needed.
 */
#include "Program/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace program {

namespace {

int pipeEnds[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already carries a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
}

void setAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

bool TerminationSignals::install() {
    if (pipeEnds[0] >= 0)
        return true;
    // Both ends are non-blocking: the handler must not wait on a full buffer, and the notifier's
    // read loop needs a failed read to end on.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return false;
    }
    setAction(onSignal);
    return true;
}

void TerminationSignals::uninstall() {
    if (pipeEnds[0] < 0)
        return;
    setAction(SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    if (!install()) {
        qWarning("TerminationSignals: no socket pair; SIGTERM ends the program at once");
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // Drains the waiting bytes, so several signals close together give one `terminate`.
        char buffer[16];
        while (::read(pipeEnds[1], buffer, sizeof buffer) > 0) {
        }
        emit terminate();
    });
}

// The handlers stay until `uninstall`: a signal during the last writes waits in the pipe.
TerminationSignals::~TerminationSignals() {
    delete notifier_;
}

} // namespace program
