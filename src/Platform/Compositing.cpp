/*
 * Decides whether translucent windows can be relied on. Platforms other than xcb are answered with
 * true at once; under X11 the screen number is taken from the display name and the server is asked
 * who owns that screen's compositing selection. A failed connection or query counts as no manager.
 */
#include "Platform/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

bool compositingManagerRunning(xcb_connection_t *connection, int screen) {
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 1 asks for an existing atom only, so the question does not create the name on the
    // server.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
        nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false; // nobody ever named it: no manager
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

bool windowsComposite() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return true;
    char *host = nullptr;
    int display = 0, screen = 0;
    // A display of ":0.1" gives screen 1.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return compositingManagerRunning(x11->connection(), screen);
}

} // namespace platform
