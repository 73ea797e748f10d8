#pragma once
// Whether the desktop composites windows: only then do a window's translucent pixels show what
// lies under it. Under X11 with no compositing manager they come out black, so a window that
// draws its own soft shadow around a card draws an opaque card instead.

struct xcb_connection_t;

namespace platform {

// Under X11: whether a compositing manager runs on the program's screen. Wayland and the other
// platforms always composite.
bool windowsComposite();

// The X11 test: a compositing manager owns the selection "_NET_WM_CM_S<screen>".
bool compositingManagerRunning(xcb_connection_t *connection, int screen);

} // namespace platform
