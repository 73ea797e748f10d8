/*
 * Gives each kind of control the same two paths. From store to control, `follow` runs a refresh
 * that sets the stored value with the control's signals blocked; from control to store, the
 * control's own signal calls `set` on the preference or the given chooser. The blocking keeps the
 * paths apart, as most of these setters emit the very signal that stores a value.
 */
#include "Features/Settings/Pref.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>

#include "HQXThemeKit/Segmented.h"

namespace settings {

// Both lambdas copy the member pointers, so they outlive this call. The setter writes both fields
// within one update: choosing 07:30 stores 7 and 30 together, and no listener sees the new hour
// with the old minute.
Pref<QTime> prefTime(app::AppCoordinator &app, int apptypes::Prefs::*hour,
                     int apptypes::Prefs::*minute) {
    return Pref<QTime>(
        app, [=](const apptypes::Prefs &p) { return QTime(p.*hour, p.*minute); },
        [=](apptypes::Prefs &p, const QTime &t) {
            p.*hour = t.hour();
            p.*minute = t.minute();
        });
}

namespace detail {

void follow(QObject *control, app::AppCoordinator &app, std::function<void()> refresh) {
    // Has to come first, because the next line moves `refresh` away. Passing `control` as the
    // context object ends the connection when the control is destroyed, so the pointers captured
    // by the callers are not used after that.
    refresh();
    QObject::connect(&app, &app::AppCoordinator::saveChanged, control, std::move(refresh));
}

void bindIndex(QComboBox *box, const QStringList &labels, std::function<int()> stored,
               std::function<void(int)> choose, app::AppCoordinator &app) {
    // The items must exist before `follow` selects one. Adding them to an empty box makes Qt
    // select the first, which the first refresh then replaces with the stored choice, or with none
    // for -1.
    box->clear();
    box->addItems(labels);
    follow(box, app, [box, stored] {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(stored());
    });
    // `activated` comes from the learner only, never from a refresh.
    QObject::connect(box, &QComboBox::activated, box, std::move(choose));
}

void bindIndex(hqxthemekit::Segmented *picker, const QStringList &labels,
               std::function<int()> stored, std::function<void(int)> choose,
               app::AppCoordinator &app) {
    QList<hqxthemekit::Segmented::Option> options;
    // Each segment carries its index as its value, which is what lets the handler below turn the
    // activated value back into an index for `choose`.
    for (int i = 0; i < labels.size(); ++i)
        options.append({QVariant(i), labels[i]});
    picker->setOptions(options);
    follow(picker, app, [picker, stored] {
        const QSignalBlocker quiet(picker);
        const int index = stored();
        // An empty variant stands for no selection, the counterpart of -1 in the combo box.
        picker->setSelection(index < 0 ? QVariant() : QVariant(index));
    });
    QObject::connect(picker, &hqxthemekit::Segmented::activated, picker,
                     [choose = std::move(choose)](const QVariant &v) { choose(v.toInt()); });
}

} // namespace detail

void bindPref(QAbstractButton *box, const Pref<bool> &pref) {
    // A plain push button is not checkable by default and would ignore `setChecked`.
    box->setCheckable(true);
    detail::follow(box, pref.app(), [box, pref] {
        const QSignalBlocker quiet(box);
        box->setChecked(pref.get());
    });
    // `toggled` also fires for keyboard and programmatic clicks; refreshes are blocked above.
    QObject::connect(box, &QAbstractButton::toggled, box, [pref](bool on) { pref.set(on); });
}

// `setValue` clamps to the box's range, so set the range before binding. With the default maximum
// of 99, a stored 120 would show as 99, though the blocked signal keeps that 99 from being stored.
void bindPref(QSpinBox *box, const Pref<int> &pref) {
    detail::follow(box, pref.app(), [box, pref] {
        const QSignalBlocker quiet(box);
        box->setValue(pref.get());
    });
    QObject::connect(box, &QSpinBox::valueChanged, box, [pref](int v) { pref.set(v); });
}

void bindPref(QDoubleSpinBox *box, const Pref<double> &pref) {
    detail::follow(box, pref.app(), [box, pref] {
        const QSignalBlocker quiet(box);
        box->setValue(pref.get());
    });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [pref](double v) { pref.set(v); });
}

void bindPref(QSlider *slider, const Pref<int> &pref) {
    detail::follow(slider, pref.app(), [slider, pref] {
        const QSignalBlocker quiet(slider);
        slider->setValue(pref.get());
    });
    // With Qt's default tracking this fires during a drag too, so intermediate positions are
    // stored as well as the final one.
    QObject::connect(slider, &QSlider::valueChanged, slider, [pref](int v) { pref.set(v); });
}

void bindPref(QTimeEdit *edit, const Pref<QTime> &pref) {
    detail::follow(edit, pref.app(), [edit, pref] {
        const QSignalBlocker quiet(edit);
        edit->setTime(pref.get());
    });
    QObject::connect(edit, &QTimeEdit::timeChanged, edit, [pref](QTime t) { pref.set(t); });
}

} // namespace settings
