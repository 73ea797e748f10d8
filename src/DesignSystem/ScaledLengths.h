#pragma once
// Lengths of a layout or a widget given in points, kept at points times the interface size of
// the context they are shown in, across changes of it: for screens built once whose spacings,
// margins and paddings the Parts give in points.

class QLayout;
class QWidget;

namespace designsystem {

// `layout`'s spacing (a grid's both spacings), read from the context of `owner`, which holds
// the layout; nothing once the layout is gone.
void keepSpacing(QWidget *owner, QLayout *layout, double points);
// `layout`'s margins, read from the context of `owner`, which holds the layout.
void keepMargins(QWidget *owner, QLayout *layout, double left, double top, double right,
                 double bottom);
// `widget`'s own padding (its contents margins).
void keepPadding(QWidget *widget, double left, double top, double right, double bottom);

} // namespace designsystem
