// The preference binding over the real coordinator: each control shows its stored value, stores
// the learner's change through one update, writes nothing on a refresh or an equal value.
#include "Features/Settings/Pref.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include "HQXThemeKit/Segmented.h"
#include "SettingsFixture.h"

namespace {

using apptypes::Prefs;
using apptypes::SaveData;
using settings::bindPref;
using settings::pref;
using settingstest::SettingsFixture;

using PrefTest = SettingsFixture;

// Binds one control of each kind to its preference, works it as a learner would, and checks that
// the change arrives as one saveChanged signal, one altered preference and a commit to the store.
// The segmented control has no ready-made click by value, so a helper looks the value up among the
// options and clicks the middle of its segment. The fixture's storeChanged compares with its own
// previous call, so it has to be called once before an action to set the baseline and once after
// it to get the answer.
void clickSegment(hqxthemekit::Segmented *picker, const QVariant &value) {
    const auto rects = picker->segmentRectsNow();
    for (int i = 0; i < picker->options().size(); ++i)
        if (picker->options()[i].first == value)
            QTest::mouseClick(picker, Qt::LeftButton, {}, rects[i].center().toPoint());
}

TEST_F(PrefTest, EachControlStoresItsOwnFieldOnce) {
    QWidget host;
    auto *box = new QCheckBox(&host);
    bindPref(box, pref(*app, &Prefs::sounds));
    auto *goal = new QSpinBox(&host);
    // The range is set before the binding, so that a clamp cannot change the value of a control
    // that is already bound.
    goal->setRange(1, 120);
    bindPref(goal, pref(*app, &Prefs::goalMinutes));
    auto *rate = new QDoubleSpinBox(&host);
    rate->setRange(0.5, 2.0);
    bindPref(rate, pref(*app, &Prefs::rate));
    auto *time = new QTimeEdit(&host);
    bindPref(time, settings::prefTime(*app, &Prefs::remindHour, &Prefs::remindMinute));
    auto *voice = new QComboBox(&host);
    bindPref(voice, pref(*app, &Prefs::voice),
             settings::Options<std::string>{{"us-af_heart", "Heart"}, {"gb-bf_emma", "Emma"}});
    auto *order = new hqxthemekit::Segmented({}, {}, &host);
    bindPref(order, pref(*app, &Prefs::bilingualOrder),
             settings::Options<apptypes::BilingualOrder>{
                 {apptypes::BilingualOrder::viFirst, "Việt trước"},
                 {apptypes::BilingualOrder::enFirst, "Anh trước"}});
    // The host is laid out and shown before any input, because the mouse clicks below land on real
    // positions inside the controls.
    host.resize(600, 400);
    host.show();

    // The controls show the stored values.
    const Prefs stored = app->save().prefs;
    EXPECT_EQ(box->isChecked(), stored.sounds);
    EXPECT_EQ(goal->value(), stored.goalMinutes);
    EXPECT_DOUBLE_EQ(rate->value(), stored.rate);
    EXPECT_EQ(time->time(), QTime(stored.remindHour, stored.remindMinute));
    EXPECT_EQ(voice->currentText(), "Heart");
    EXPECT_EQ(order->selection(), QVariant(0));

    struct Case {
        const char *name;
        std::function<void()> act;
        // Applied to a copy of the preferences taken just before the action. Changes from earlier
        // cases are therefore part of the copy, and a second field altered by mistake makes the
        // comparison fail.
        std::function<void(Prefs &)> expected;
    };
    const Case cases[] = {
        {"check box", [&] { QTest::mouseClick(box, Qt::LeftButton); },
         [](Prefs &p) { p.sounds = false; }},
        {"spin box", [&] { goal->setValue(25); }, [](Prefs &p) { p.goalMinutes = 25; }},
        {"double spin box", [&] { rate->setValue(1.25); }, [](Prefs &p) { p.rate = 1.25; }},
        {"time edit", [&] { time->setTime(QTime(7, 45)); },
         [](Prefs &p) {
             p.remindHour = 7;
             p.remindMinute = 45;
         }},
        {"combo box",
         [&] {
             // Down on the closed list moves from the first item, Heart, to the second, Emma.
             voice->setFocus();
             QTest::keyClick(voice, Qt::Key_Down);
         },
         [](Prefs &p) { p.voice = "gb-bf_emma"; }},
        {"segmented", [&] { clickSegment(order, QVariant(1)); },
         [](Prefs &p) { p.bilingualOrder = apptypes::BilingualOrder::enFirst; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prefs want = app->save().prefs;
        c.expected(want);
        // Preferences must leave this flag as it was, whichever value it had.
        const bool dirty = app->save().dirty;
        // Sets the baseline, so the check after the action sees only what that action committed.
        storeChanged();
        QSignalSpy updates(app.get(), &app::AppCoordinator::saveChanged);
        c.act();
        EXPECT_EQ(updates.count(), 1);
        EXPECT_EQ(app->save().prefs, want); // this field alone
        EXPECT_EQ(app->save().dirty, dirty);
        EXPECT_TRUE(storeChanged());
    }

    // Reopened, the store holds every change.
    const Prefs last = app->save().prefs;
    // The values compared next are read by a new coordinator on the same folder, not by the one
    // that took the changes.
    app.reset();
    open();
    EXPECT_EQ(app->save().prefs, last);
}

TEST_F(PrefTest, RefreshAndEqualValuesWriteNothing) {
    QCheckBox box;
    bindPref(&box, pref(*app, &Prefs::keyClick));
    QSpinBox goal;
    goal.setRange(1, 120);
    bindPref(&goal, pref(*app, &Prefs::goalMinutes));
    storeChanged();

    // A change made elsewhere shows at once and is not written back.
    QSignalSpy updates(app.get(), &app::AppCoordinator::saveChanged);
    app->update([](SaveData &s) {
        s.prefs.keyClick = false;
        s.prefs.goalMinutes = 30;
    });
    // Two fields changed in one update give one signal. A control that wrote its refreshed value
    // back would add another.
    EXPECT_EQ(updates.count(), 1);
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(goal.value(), 30);
    EXPECT_TRUE(storeChanged());

    // The same value again: no update, nothing committed.
    updates.clear();
    // Setting through the binding tests its own comparison with the stored value. The spin box
    // already shows 30, so Qt reports no change from setValue and that path ends sooner.
    pref(*app, &Prefs::goalMinutes).set(30);
    goal.setValue(30);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_FALSE(storeChanged());

    // A value no combo item carries shows no selection and writes nothing.
    QComboBox voice;
    // QComboBox normally selects the first item added to an empty list, which here would show
    // Heart for a learner who has stored something else.
    app->update([](SaveData &s) { s.prefs.voice = "gone"; });
    bindPref(&voice, pref(*app, &Prefs::voice),
             settings::Options<std::string>{{"us-af_heart", "Heart"}});
    EXPECT_EQ(voice.currentIndex(), -1);
    EXPECT_EQ(app->save().prefs.voice, "gone");
}

} // namespace
