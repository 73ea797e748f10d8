// Whether a compositing manager runs, asked of a real X server (Xvfb) on which this test first
// runs none and then holds the manager's selection itself, as a compositing manager does.
#include "Platform/Compositing.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

struct Xvfb {
    QProcess server;
    QByteArray display;

    bool start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return false;
        // The server picks a free display and writes its number once it takes connections.
        server.start(program, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x64x24"});
        if (!server.waitForStarted(5000))
            return false;
        while (!server.canReadLine())
            if (!server.waitForReadyRead(10000))
                return false;
        display = ":" + server.readLine().trimmed();
        return display.size() > 1;
    }
    ~Xvfb() {
        server.kill();
        server.waitForFinished();
    }
};

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    auto *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

TEST(Compositing, AManagerRunsWhileItOwnsTheScreensSelection) {
    Xvfb x;
    if (!x.start())
        GTEST_SKIP() << "no Xvfb";
    int screenNumber = 0;
    xcb_connection_t *program = xcb_connect(x.display.constData(), &screenNumber);
    ASSERT_FALSE(xcb_connection_has_error(program));
    EXPECT_FALSE(platform::compositingManagerRunning(program, screenNumber));

    // A manager takes "_NET_WM_CM_S<screen>" with a window of its own.
    xcb_connection_t *manager = xcb_connect(x.display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(manager));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(manager)).data;
    const xcb_window_t window = xcb_generate_id(manager);
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_set_selection_owner(manager, window, atom(manager, name.constData()), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr)); // sync
    EXPECT_TRUE(platform::compositingManagerRunning(program, screenNumber));
    // Another screen's selection is not this one's.
    EXPECT_FALSE(platform::compositingManagerRunning(program, screenNumber + 1));

    // The manager quits: its selection goes with it.
    xcb_disconnect(manager);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i)
        gone = !platform::compositingManagerRunning(program, screenNumber);
    EXPECT_TRUE(gone);
    xcb_disconnect(program);
}

} // namespace
