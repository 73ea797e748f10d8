#pragma once
// Lengths of a layout or a widget given in points, kept at points times the interface size of
// the context they are shown in, across changes of it: for screens built once whose spacings,
// margins and paddings the Parts give in points.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QLayout;
class QWidget;

namespace designsystem {

// The lengths a view set at the interface size it was built at, each with how to set it at
// another: when only the size changes, the view sets them again in place of building itself
// anew, and keeps its widgets, their focus and its scroll.
class ScaleSetters {
public:
    // Sets a length at `k` now and at every later `apply` while `owner` lives.
    void add(const QObject *owner, double k, std::function<void(double k)> set) {
        set(k);
        setters_.push_back({owner, std::move(set)});
    }
    void apply(double k) const {
        for (const Setter &s : setters_)
            if (s.owner)
                s.set(k);
    }
    void clear() { setters_.clear(); }

private:
    struct Setter {
        QPointer<const QObject> owner;
        std::function<void(double)> set;
    };
    std::vector<Setter> setters_;
};

// `layout`'s spacing (a grid's both spacings), read from the context of `owner`, which holds
// the layout; nothing once the layout is gone.
void keepSpacing(QWidget *owner, QLayout *layout, double points);
// `layout`'s margins, read from the context of `owner`, which holds the layout.
void keepMargins(QWidget *owner, QLayout *layout, double left, double top, double right,
                 double bottom);
// `widget`'s own padding (its contents margins).
void keepPadding(QWidget *widget, double left, double top, double right, double bottom);

} // namespace designsystem
