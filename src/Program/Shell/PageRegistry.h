#pragma once
// Which widget shows each top-level screen and each pane of the main window. The table lives in
// PageRegistry.cpp: a page is plugged in there by one line (and its library linked in this
// module's CMakeLists.txt). A screen or pane without an entry shows a placeholder.

#include <QWidget>

#include <functional>

#include "App/Coordinator/Navigation.h"
#include "Program/Shell/ShellContext.h"

namespace shell {

// Builds the page for a screen (or pane) value; the router parents and owns it.
using ScreenFactory = std::function<QWidget *(ShellContext &, const app::Screen &)>;
using PaneFactory = std::function<QWidget *(ShellContext &, const app::Pane &)>;

// The registered factory, or nullptr.
const ScreenFactory *screenFactory(app::Screen::Kind kind);
const PaneFactory *paneFactory(app::Pane::Kind kind);

// The registered page, else a placeholder named after the screen or pane.
QWidget *makeScreen(ShellContext &context, const app::Screen &screen);
QWidget *makePane(ShellContext &context, const app::Pane &pane);

} // namespace shell
