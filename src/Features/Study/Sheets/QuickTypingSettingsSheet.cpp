/*
 * Builds the settings dialog from the cards of buildQuickSettings and keeps it in step with the
 * stored preferences. The constructor makes one line per row and indexes it by its setting, and
 * makeControl ties each control to its field of Prefs, so edits go to the preferences and not
 * through model_. When the coordinator signals a changed save, refresh rebuilds the model and
 * applies just the enabled state and opacity to the existing lines. The two header buttons close
 * the sheet before they ask the coordinator for another editor.
 */
#include "Features/Study/Sheets/QuickTypingSettingsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Settings/Pref.h"
#include "Features/Study/Sheets/SheetParts.h"
#include "HQXThemeKit/Segmented.h"
#include "Localization/Localization.h"

namespace studysheets {

using apptypes::Prefs;
using designsystem::Token;
using settings::bindPref;
using settings::pref;

namespace {

// Pairs each stored value with its label as Qt text and keeps the order of the table, so the
// picker shows the options as the model lists them.
template <class T> settings::Options<T> optionsOf(const std::vector<Choice<T>> &choices) {
    settings::Options<T> out;
    for (const Choice<T> &c : choices)
        out.emplace_back(c.value, qs(c.label));
    return out;
}

// T is deduced from both the option table and the Prefs member, so a table whose value type
// differs from the field does not compile. The picker is returned without a parent; the caller has
// to give it one.
template <class T>
hqxthemekit::Segmented *segmented(const std::vector<Choice<T>> &options, app::AppCoordinator &app,
                                  T Prefs::*member) {
    auto *picker = new hqxthemekit::Segmented;
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bindPref(picker, pref(app, member), optionsOf(options));
    return picker;
}

// The name is passed on to toggle, while the visible text of the row is the separate label made in
// the constructor.
QCheckBox *checkBox(const std::string &name, app::AppCoordinator &app, bool Prefs::*member) {
    QCheckBox *box = toggle(name);
    bindPref(box, pref(app, member));
    return box;
}

} // namespace

// The initialisers rely on the declaration order in the class: app_ takes over the pointer first,
// then model_ reads the preferences through app_. The parameter app is empty after the move, so
// the body uses app_ throughout.
QuickTypingSettingsSheet::QuickTypingSettingsSheet(std::shared_ptr<app::AppCoordinator> app,
                                                   apptypes::Skill skill,
                                                   hqxthemekit::ThemeEngine *engine,
                                                   QWidget *parent)
    : SheetFrame(780, 22, engine, parent), app_(std::move(app)), skill_(skill),
      model_(buildQuickSettings(skill, app_->save().prefs)) {
    setObjectName(QStringLiteral("QuickTypingSettingsSheet"));
    setWindowTitle(qs(model_.title));

    auto *header = new QHBoxLayout;
    header->addWidget(label(model_.title, TextRole::title3, Token::text, this));
    header->addStretch(1);
    steps_ = button(l10n::tr("Bước học…"), false, this);
    hintLevels_ = button(l10n::tr("4 mức gợi ý…"), false, this);
    header->addWidget(steps_);
    header->addWidget(hintLevels_);
    column()->addLayout(header);
    connect(steps_, &QPushButton::clicked, this, &QuickTypingSettingsSheet::openStepEditor);
    connect(hintLevels_, &QPushButton::clicked, this, &QuickTypingSettingsSheet::openHintLevels);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(pt(20));
    grid->setVerticalSpacing(pt(18));
    // Cards fill the grid two to a row: index 0 and 1 land in row 0, index 3 in row 3 / 2 = 1 and
    // column 3 % 2 = 1.
    for (size_t c = 0; c < model_.cards.size(); ++c) {
        const SettingCard &card = model_.cards[c];
        auto *surface = new hqxthemekit::ThemedCard(12, false, this);
        auto *stack = new QVBoxLayout(surface);
        stack->setSpacing(pt(8));
        stack->addWidget(label(card.title, TextRole::headline, Token::text, surface));
        for (const SettingRow &r : card.rows) {
            auto *line = new QWidget(surface);
            auto *box = new QHBoxLayout(line);
            box->setContentsMargins(0, 0, 0, 0);
            auto *text = label(r.label, TextRole::callout, Token::text, line);
            text->setWordWrap(true);
            // A long label wraps, but its height is capped at two text lines plus 2 pixels, so one
            // row cannot stretch its card.
            text->setMaximumHeight(2 * text->fontMetrics().lineSpacing() + 2);
            box->addWidget(text, 1);
            box->addSpacing(pt(8));
            // makeControl returns a widget without a parent, and line takes ownership here. The
            // accessible name is set because the visible text belongs to a separate label.
            QWidget *control = makeControl(r);
            control->setParent(line);
            control->setAccessibleName(qs(r.label));
            box->addWidget(control, 0, Qt::AlignVCenter);
            stack->addWidget(line);
            // Both maps hold plain pointers to widgets owned by the dialog. They answer control()
            // and row(), and refresh finds the line to update through them.
            controls_[r.setting] = control;
            rows_[r.setting] = line;
        }
        // The stretch takes up spare height, so the rows stay at the top when the neighbouring
        // card is taller.
        stack->addStretch(1);
        grid->addWidget(surface, int(c / 2), int(c % 2));
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column()->addLayout(grid);

    // The first call to footer() also switches the footer on in SheetFrame, which moves the bottom
    // padding from the column to the button row.
    QHBoxLayout *buttons = footer();
    reset_ = button(l10n::tr("Về mặc định"), false, this);
    done_ = button(l10n::tr("Xong (Esc)"), true, this);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    buttons->addWidget(done_);
    connect(reset_, &QPushButton::clicked, this, [this] { app_->resetQuickTypingSettings(); });
    // Escape rejects the dialog as well.
    connect(done_, &QPushButton::clicked, this, &QDialog::reject);

    connect(app_.get(), &app::AppCoordinator::saveChanged, this,
            &QuickTypingSettingsSheet::refresh);
    // The loop above ignores the enabled state and opacity of the rows, so this first call applies
    // them. The height is fitted last, when all the content is in place.
    refresh();
    fitHeight();
}

// Maps each setting to its Prefs field and control. The choice depends on row.setting and not on
// row.control, so a new enumerator needs a case here as well as a row in the model.
QWidget *QuickTypingSettingsSheet::makeControl(const SettingRow &row) {
    app::AppCoordinator &a = *app_;
    switch (row.setting) {
    case QuickSetting::bilingualEnabled:
        return checkBox(row.label, a, &Prefs::bilingualEnabled);
    case QuickSetting::bilingualOrder:
        return segmented(bilingualOrders(), a, &Prefs::bilingualOrder);
    case QuickSetting::vietnameseInputMethod:
        return segmented(inputMethods(), a, &Prefs::vietnameseInputMethod);
    case QuickSetting::typeMeaning:
        return checkBox(row.label, a, &Prefs::typeMeaning);
    case QuickSetting::quizAfterTyping:
        return checkBox(row.label, a, &Prefs::quizAfterTyping);
    case QuickSetting::retryMissedInRound:
        return checkBox(row.label, a, &Prefs::retryMissedInRound);
    case QuickSetting::adaptiveHint:
        return segmented(hintModes(), a, &Prefs::adaptiveHint);
    case QuickSetting::fixedHint:
        return segmented(fixedHints(), a, &Prefs::fixedHintV2);
    case QuickSetting::allowManualMastery:
        return checkBox(row.label, a, &Prefs::allowManualMastery);
    case QuickSetting::showPromptVi:
        return checkBox(row.label, a, &Prefs::showPromptVi);
    case QuickSetting::showImage:
        return checkBox(row.label, a, &Prefs::showImage);
    case QuickSetting::showIPA:
        return checkBox(row.label, a, &Prefs::showIPA);
    case QuickSetting::showPOS:
        return checkBox(row.label, a, &Prefs::showPOS);
    case QuickSetting::showKeyboard:
        return checkBox(row.label, a, &Prefs::showKeyboard);
    case QuickSetting::showSpeedAccuracy:
        return checkBox(row.label, a, &Prefs::showSpeedAccuracy);
    case QuickSetting::fontSize:
        return segmented(fontSizes(), a, &Prefs::fontSize);
    case QuickSetting::wordAudio:
        return checkBox(row.label, a, &Prefs::wordAudio);
    case QuickSetting::autoPlay:
        return checkBox(row.label, a, &Prefs::autoPlay);
    case QuickSetting::voice: {
        auto *box = new QComboBox;
        // The cap keeps long voice names from squeezing the label beside the picker.
        box->setMaximumWidth(pt(165));
        bindPref(box, pref(a, &Prefs::voice), optionsOf(voices()));
        return box;
    }
    case QuickSetting::rate:
        return segmented(speechRates(), a, &Prefs::rate);
    case QuickSetting::sounds:
        return checkBox(row.label, a, &Prefs::sounds);
    }
    // Reached just for a value outside the enumerators; an empty widget keeps the result non-null,
    // as the constructor uses it unchecked.
    return new QWidget;
}

// The lookup uses find and not operator[], which would insert a null entry for a setting that has
// no row.
QWidget *QuickTypingSettingsSheet::control(QuickSetting setting) const {
    const auto it = controls_.find(setting);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget *QuickTypingSettingsSheet::row(QuickSetting setting) const {
    const auto it = rows_.find(setting);
    return it == rows_.end() ? nullptr : it->second;
}

// Rows are neither added, removed nor relabelled here. A row of the new model that got no widget
// in the constructor is skipped.
void QuickTypingSettingsSheet::refresh() {
    model_ = buildQuickSettings(skill_, app_->save().prefs);
    for (const SettingCard &card : model_.cards)
        for (const SettingRow &r : card.rows) {
            QWidget *line = row(r.setting);
            if (!line)
                continue;
            line->setEnabled(r.enabled);
            auto *fade = qobject_cast<QGraphicsOpacityEffect *>(line->graphicsEffect());
            // The effect is made the first time a row has to fade and then kept: a row going from
            // 1.0 to 0.5 gets one, and on its way back the same effect is set to 1.0. The line
            // owns it after setGraphicsEffect.
            if (r.opacity < 1.0 && !fade) {
                fade = new QGraphicsOpacityEffect(line);
                line->setGraphicsEffect(fade);
            }
            if (fade)
                fade->setOpacity(r.opacity);
        }
}

// The coordinator and the skill's raw value are copied to locals before reject(), so nothing after
// it touches a member, even if closing destroys the sheet. The skill is set before the editor is
// shown, so the editor can open on the right one.
void QuickTypingSettingsSheet::openStepEditor() {
    const auto app = app_;
    const std::string kind(skill_.rawValue());
    reject();
    app->setLessonConfigSkill(kind);
    app->setShowLessonConfig(true);
}

// As in openStepEditor, the local pointer keeps the coordinator usable after reject().
void QuickTypingSettingsSheet::openHintLevels() {
    const auto app = app_;
    reject();
    app->setShowHintLevels(true);
}

} // namespace studysheets
