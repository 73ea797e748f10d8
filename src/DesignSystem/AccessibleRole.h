#pragma once
// A painted widget read by a screen reader in the role it plays (a card that is pressed like a
// button, a page that takes the keyboard), where a bare QWidget would report no role of its own.

#include <QAccessible>

class QWidget;

namespace designsystem {

// Gives `widget` the accessible `role`; set it before the widget is first shown. Its name is its
// accessibleName().
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

} // namespace designsystem
