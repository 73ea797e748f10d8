#pragma once
// A painted widget read by a screen reader in the role it plays (a card that is pressed like a
// button, a page that takes the keyboard), where a bare QWidget would report no role of its own;
// and standard controls read by their label where Qt reads them by their current value.

#include <QAccessible>

class QString;
class QWidget;

namespace designsystem {

// Gives `widget` the accessible `role`; set it before the widget is first shown. Its name is its
// accessibleName().
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Names `control` by `label` for a screen reader. On this desktop Qt names a combo box by its
// current choice and a tab bar by its current tab, whatever their accessibleName(); from the
// first call on, a combo box or tab bar with an accessibleName() is read by it, a combo box's
// choice as its value. Call it before the program's first combo box or tab bar is made.
void setAccessibleLabel(QWidget *control, const QString &label);

} // namespace designsystem
