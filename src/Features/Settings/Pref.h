#pragma once
// The one two-way binding between a learner preference and a settings control. A control shows
// the stored value now and again whenever the saved state changes; a change made by the learner
// is stored at once through one coordinator update. A refresh from the store never writes, and a
// value equal to the stored one changes nothing. Preferences stay on this device: the binding
// never marks the saved state for synchronisation.

#include <QObject>
#include <QStringList>
#include <QTime>

#include <functional>
#include <utility>
#include <vector>

#include "Learner/AppTypes/Prefs.h"
#include "App/Coordinator/AppCoordinator.h"

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSlider;
class QSpinBox;
class QTimeEdit;

namespace hqxthemekit {
class Segmented;
}

namespace settings {

// A preference as a value of T: where it is read in `Prefs` and how a new value is stored there.
template <typename T> class Pref {
public:
    using Get = std::function<T(const apptypes::Prefs &)>;
    using Set = std::function<void(apptypes::Prefs &, const T &)>;

    Pref(app::AppCoordinator &app, Get get, Set set)
        : app_(&app), get_(std::move(get)), set_(std::move(set)) {}

    app::AppCoordinator &app() const { return *app_; }
    T get() const { return get_(app_->save().prefs); }
    // Stores `value` through one update of the preferences; a value equal to the stored one
    // calls nothing.
    void set(const T &value) const {
        if (get() == value)
            return;
        app_->update([&](apptypes::SaveData &s) { set_(s.prefs, value); },
                     appservices::SaveTouch{.document = true});
    }

private:
    app::AppCoordinator *app_;
    Get get_;
    Set set_;
};

// The preference held by `member`.
template <typename T> Pref<T> pref(app::AppCoordinator &app, T apptypes::Prefs::*member) {
    return Pref<T>(
        app, [member](const apptypes::Prefs &p) { return p.*member; },
        [member](apptypes::Prefs &p, const T &v) { p.*member = v; });
}

// The reminder time: hour and minute as one value, stored together.
Pref<QTime> prefTime(app::AppCoordinator &app, int apptypes::Prefs::*hour,
                     int apptypes::Prefs::*minute);

namespace detail {
// Calls `refresh` now and after every change of the saved state while `control` lives.
void follow(QObject *control, app::AppCoordinator &app, std::function<void()> refresh);
// Binds the options' index: `stored` gives the index of the stored value (-1: none), `choose`
// stores the value of an index.
void bindIndex(QComboBox *box, const QStringList &labels, std::function<int()> stored,
               std::function<void(int)> choose, app::AppCoordinator &app);
void bindIndex(hqxthemekit::Segmented *picker, const QStringList &labels,
               std::function<int()> stored, std::function<void(int)> choose,
               app::AppCoordinator &app);

template <typename T> QStringList labelsOf(const std::vector<std::pair<T, QString>> &options) {
    QStringList labels;
    for (const auto &option : options)
        labels << option.second;
    return labels;
}
template <typename T>
std::function<int()> indexOf(const Pref<T> &pref, std::vector<std::pair<T, QString>> options) {
    return [pref, options = std::move(options)] {
        const T value = pref.get();
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].first == value)
                return int(i);
        return -1;
    };
}
template <typename T>
std::function<void(int)> chooserOf(const Pref<T> &pref,
                                   std::vector<std::pair<T, QString>> options) {
    return [pref, options = std::move(options)](int index) {
        if (index >= 0 && std::size_t(index) < options.size())
            pref.set(options[std::size_t(index)].first);
    };
}
} // namespace detail

// A check box or any checkable button.
void bindPref(QAbstractButton *box, const Pref<bool> &pref);
void bindPref(QSpinBox *box, const Pref<int> &pref);
void bindPref(QDoubleSpinBox *box, const Pref<double> &pref);
void bindPref(QSlider *slider, const Pref<int> &pref);
void bindPref(QTimeEdit *edit, const Pref<QTime> &pref);

// Choices of a combo box or a segmented picker: each value with its label, in order.
template <typename T> using Options = std::vector<std::pair<T, QString>>;

// A combo box filled with `options`. A stored value that matches no option shows no selection.
template <typename T>
void bindPref(QComboBox *box, const Pref<T> &pref, const Options<T> &options) {
    detail::bindIndex(box, detail::labelsOf(options), detail::indexOf(pref, options),
                      detail::chooserOf(pref, options), pref.app());
}

// The themed segmented picker with `options`.
template <typename T>
void bindPref(hqxthemekit::Segmented *picker, const Pref<T> &pref, const Options<T> &options) {
    detail::bindIndex(picker, detail::labelsOf(options), detail::indexOf(pref, options),
                      detail::chooserOf(pref, options), pref.app());
}

} // namespace settings
