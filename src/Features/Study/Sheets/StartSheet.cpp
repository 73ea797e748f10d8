/*
 * Runs the sheet between picking a unit and studying it. The constructor builds the widgets once;
 * refresh() then gathers inputs from the coordinator, has buildStartSheet() turn them into a model
 * and passes a changed one to apply(), which updates the widgets. The pickers write to choice_ and
 * call refresh(), and three coordinator signals lead to the same refresh(). The start buttons hand
 * request_ and choice_ to the coordinator, and clearing its start request closes the sheet.
 */
#include "Features/Study/Sheets/StartSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Settings/Pref.h"
#include "Features/Study/Sheets/SheetParts.h"
#include "HQXThemeKit/Segmented.h"
#include "Localization/Localization.h"

namespace studysheets {

using designsystem::Token;

// choice_ reads app_ and request_, not the moved-from parameters, which works because the class
// declares those two before it.
StartSheet::StartSheet(std::shared_ptr<app::AppCoordinator> app, app::StartRequest request,
                       hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : SheetFrame(480, 24, engine, parent), app_(std::move(app)), request_(std::move(request)),
      choice_(StartChoice::from(app_->save().prefs, request_.skill)) {
    setObjectName(QStringLiteral("StartSheet"));
    QVBoxLayout *column = this->column();

    title_ = iconLabel("", "", TextRole::title2, Token::text, this);
    column->addWidget(title_);
    blurb_ = label("", TextRole::body, Token::textSecondary, this);
    blurb_->setWordWrap(true);
    column->addWidget(blurb_);
    figures_ = new QWidget(this);
    figuresLine_ = new QHBoxLayout(figures_);
    figuresLine_->setContentsMargins(0, 0, 0, 0);
    figuresLine_->setSpacing(pt(14));
    column->addWidget(figures_);

    form_ = new FormCard(this);
    difficulty_ = new QComboBox;
    difficultyRow_ = form_->addRow(l10n::tr("Mức độ khó"), difficulty_);
    // activated reports a pick by the user, not a setCurrentIndex() call, so the refresh below
    // can't loop back here.
    connect(difficulty_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < model_.difficulties.size()) {
            choice_.hint = model_.difficulties[size_t(index)].value;
            refresh();
        }
    });
    explanation_ = label("", TextRole::callout, Token::textSecondary);
    explanation_->setWordWrap(true);
    explanationRow_ = form_->addLine(explanation_);
    retry_ = toggle(l10n::tr("Ôn lại cụm sai cuối vòng"));
    retryRow_ = form_->addRow(l10n::tr("Ôn lại cụm sai cuối vòng"), retry_);
    settings::bindPref(retry_, settings::pref(*app_, &apptypes::Prefs::retryMissedInRound));
    meaning_ = toggle(l10n::tr("Gõ thêm nghĩa tiếng Việt sau cụm tiếng Anh"));
    meaningRow_ = form_->addRow(l10n::tr("Gõ thêm nghĩa tiếng Việt sau cụm tiếng Anh"), meaning_);
    settings::bindPref(meaning_, settings::pref(*app_, &apptypes::Prefs::typeMeaning));
    mode_ = new hqxthemekit::Segmented;
    modeRow_ = form_->addRow(l10n::tr("Chế độ"), mode_);
    connect(mode_, &hqxthemekit::Segmented::activated, this, [this](const QVariant &v) {
        // The value is the position showOptions() gave the option; a negative number turns into a
        // huge size_t and fails the check.
        const size_t index = size_t(v.toInt());
        if (index < model_.modes.size()) {
            choice_.sayShow = model_.modes[index].value;
            refresh();
        }
    });
    voice_ = new QComboBox;
    form_->addRow(l10n::tr("Giọng đọc"), voice_);
    connect(voice_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < model_.voices.size()) {
            choice_.voice = model_.voices[size_t(index)].value;
            refresh();
        }
    });
    column->addWidget(form_);

    auto *hint = label(l10n::tr("Giữa bài: Ctrl+0–Ctrl+3 đổi độ khó, Ctrl+L đổi chế độ, Ctrl+/ "
                                "xem mọi phím tắt."),
                       TextRole::caption, Token::textSecondary, this);
    hint->setWordWrap(true);
    column->addWidget(hint);

    QHBoxLayout *buttons = footer();
    buttons->addStretch(1);
    cancel_ = button(l10n::tr("Huỷ"), false, this);
    wholeUnit_ = button(l10n::tr("Gõ cả unit"), false, this);
    default_ = button("", true, this);
    default_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(wholeUnit_);
    buttons->addWidget(default_);
    connect(cancel_, &QPushButton::clicked, this, &StartSheet::cancel);
    connect(wholeUnit_, &QPushButton::clicked, this, &StartSheet::startWholeUnit);
    connect(default_, &QPushButton::clicked, this, [this] {
        // Decided at the click from the model on show, since the same button serves both actions.
        if (model_.defaultAction == StartSheetViewModel::Action::learnNew)
            learnNewBatch();
        else
            startWholeUnit();
    });

    app::AppCoordinator *c = app_.get();
    // The three members have to share one signature, or the braced list would have no single type.
    for (auto signal : {&app::AppCoordinator::saveChanged, &app::AppCoordinator::itemsChanged,
                        &app::AppCoordinator::doneSetChanged})
        connect(c, signal, this, &StartSheet::refresh);
    refresh();
}

void StartSheet::refresh() {
    StartSheetInputs in;
    in.skill = request_.skill;
    in.unitTitle = app_->unitTitle(request_.unit);
    const appqueries::UnitProgress progress = app_->unitProgress(request_.unit, request_.skill);
    in.seen = progress.seen;
    in.total = progress.total;
    if (const auto best = app_->best(request_.unit, request_.skill))
        in.bestWpm = best->wpm;
    in.prefs = app_->save().prefs;
    // Preferences are read afresh, while the sheet's own choices stay as the learner left them
    // even if the stored ones change meanwhile.
    in.choice = choice_;
    StartSheetViewModel m = buildStartSheet(in);
    // Before the first pass model_ holds defaults, which say nothing about the widgets, so shown_
    // decides then.
    if (shown_ && m == model_)
        return;
    // apply() compares the new model with model_, so the old one must stay in place until it
    // returns.
    apply(m);
    model_ = std::move(m);
    shown_ = true;
}

void StartSheet::apply(const StartSheetViewModel &m) {
    setWindowTitle(qs(m.title));
    if (!shown_ || m.title != model_.title || m.titleIcon != model_.titleIcon) {
        auto *title = iconLabel(m.titleIcon, m.title, TextRole::title2, Token::text, this);
        column()->replaceWidget(title_, title);
        title_->hide();
        title_->deleteLater();
        title_ = title;
    }
    blurb_->setText(qs(m.blurb));
    if (!shown_ || m.figures != model_.figures) {
        // takeAt() hands over the item, which is why it is deleted here; the closing stretch has
        // no widget and goes the same way. A label is hidden first because deleteLater() waits for
        // the event loop.
        while (QLayoutItem *item = figuresLine_->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        for (const Figure &f : m.figures)
            figuresLine_->addWidget(
                iconLabel(f.icon, f.text, TextRole::callout, Token::textSecondary, figures_));
        figuresLine_->addStretch(1);
    }

    difficultyRow_->setVisible(m.showStudyControls);
    explanationRow_->setVisible(m.showStudyControls);
    retryRow_->setVisible(m.showStudyControls);
    meaningRow_->setVisible(m.showStudyControls);
    modeRow_->setVisible(m.showMode);
    // Reads which rows are hidden, so it comes after the visibility changes.
    form_->relayout();
    showOptions(difficulty_, labelsOf(m.difficulties), indexOf(m.difficulties, m.difficulty));
    explanation_->setText(qs(m.explanation));
    showOptions(mode_, labelsOf(m.modes), indexOf(m.modes, m.mode));
    showOptions(voice_, labelsOf(m.voices), indexOf(m.voices, m.voice));

    wholeUnit_->setVisible(m.offersBatch);
    default_->setText(qs(m.defaultTitle));
    // Last, as the texts and the visible rows above decide the height.
    fitHeight();
}

// Closes nothing directly: withdrawing the request does that, as when a round starts.
void StartSheet::cancel() {
    app_->setStartRequest(std::nullopt);
}

// Passes the choices as arguments and stores no preference here, unlike learnNewBatch().
void StartSheet::startWholeUnit() {
    // The coordinator clears the request, which closes this sheet.
    const auto app = app_;
    app->begin(request_, choice_.hint, choice_.voice, choice_.sayShow);
}

// Clearing the request closes the sheet and may end its life, so the coordinator, the request and
// the choice are copied first and no member is touched afterwards. The difficulty and the two
// preferences are handed over before openLearnNew().
void StartSheet::learnNewBatch() {
    const auto app = app_;
    const app::StartRequest request = request_;
    const StartChoice choice = choice_;
    app->setStartRequest(std::nullopt);
    app->setDifficultyMode(choice.hint, request.skill);
    app->update(
        [&](apptypes::SaveData &s) {
            s.prefs.voice = choice.voice;
            s.prefs.sayShow = choice.sayShow;
        },
        appservices::SaveTouch{.document = true});
    app->openLearnNew(request.skill, request.unit);
}

} // namespace studysheets
