/*
 * Builds the form for reading voice, speed and sound effects, and ties its controls to the
 * learner's preferences. The controls are bound to fields of Prefs through pref(), while the two
 * preview buttons read the save or the speaker when clicked. A change of the save comes back
 * through saveChanged to refresh(), which updates the theme preview button.
 */
#include "Features/Settings/SoundTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "App/Coordinator/AppCoordinator.h"
#include "App/Speaker/Speaker.h"
#include "Features/Settings/Pref.h"
#include "Features/Settings/SettingsModels.h"
#include "Localization/Localization.h"

namespace settings {

using apptypes::Prefs;

SoundTab::SoundTab(const SettingsContext &context, QWidget *parent)
    : Form(parent), context_(context), voicePreview_(new QPushButton(ltr("Nghe thử"))),
      themePreview_(new QPushButton(ltr("Nghe thử âm chủ đề"))) {
    // The coordinator must exist for as long as the tab is used: the click handlers and refresh()
    // reach it through context_.
    app::AppCoordinator &app = *context_.app;
    section();
    Options<std::string> voices;
    for (const auto &[id, label] : speaker::Speaker::voices())
        voices.push_back({id, QString::fromStdString(label)});
    auto *voice = new QComboBox;
    bindPref(voice, pref(app, &Prefs::voice), voices);
    row(ltr("Giọng đọc"), voice);
    Options<double> rates;
    for (double r : kRates)
        rates.push_back({r, rateLabel(r)});
    auto *rate = new QComboBox;
    bindPref(rate, pref(app, &Prefs::rate), rates);
    row(ltr("Tốc độ đọc"), rate);
    buttons({voicePreview_});
    // Pointers to members let one loop create and bind the toggles, in the order written here.
    const std::pair<const char *, bool Prefs::*> toggles[] = {
        {"Đọc trước khi gõ", &Prefs::sayShow},
        {"Đọc từng từ vừa gõ (giọng máy)", &Prefs::wordAudio},
        {"Đọc cả câu khi gõ xong", &Prefs::autoPlay},
        {"Âm báo khi gõ sai, bỏ qua và xong unit", &Prefs::sounds},
        {"Tiếng gõ phím", &Prefs::keyClick},
        {"Âm thanh theo chủ đề", &Prefs::themeSounds},
    };
    for (const auto &[text, member] : toggles)
        bindPref(toggle(ltr(text)), pref(app, member));
    buttons({themePreview_});
    caption(ltr("Listening luôn đọc cụm khi hiện. Tab hoặc Enter Enter để nghe lại."));

    connect(voicePreview_, &QPushButton::clicked, this, [this] {
        // Read at the click, so the preview speaks with the voice and rate saved by then, not
        // those from when the tab was built.
        const Prefs &p = context_.app->save().prefs;
        // Without a speaker the click does nothing.
        if (auto speaker = context_.app->speaker())
            speaker->phrase(std::string("0001"), "have breakfast", p.voice, p.rate);
    });
    connect(themePreview_, &QPushButton::clicked, this, [this] {
        if (auto speaker = context_.app->speaker())
            speaker->sfx("correct");
    });
    connect(&app, &app::AppCoordinator::saveChanged, this, &SoundTab::refresh);
    // The signal reports only later changes, so the button's first state is set here.
    refresh();
}

void SoundTab::refresh() {
    themePreview_->setEnabled(context_.app->save().prefs.themeSounds);
}

} // namespace settings
