/*
 * Runs the dialog that sets up a review round. The cards and pickers write to choice_ and call
 * refresh, which asks the coordinator for fresh counts, builds a new view model and copies it into
 * the widgets if it changed. Nothing in choice_ leaves the sheet until start stores it as the
 * active review, clears the request and opens the review. The retry toggle is the exception, since
 * it is bound straight to its preference.
 */
#include "Features/Study/Sheets/ReviewSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Settings/Pref.h"
#include "Features/Study/Sheets/FocusCard.h"
#include "Features/Study/Sheets/SheetParts.h"
#include "Localization/Localization.h"

namespace studysheets {

using apptypes::ReviewFocus;
using apptypes::Skill;
using designsystem::Token;

namespace {

// Calls `pick` with the value of the option the learner chose in `box`.
template <class T, class F>
void onChoice(QComboBox *box, QObject *context, const std::vector<Choice<T>> *options, F pick) {
    // QComboBox emits activated for a choice by the user and not for changes made by code, so
    // refilling the box in refresh does not call pick again. The vector is read through a pointer
    // at the time of the choice, because refresh replaces its contents; it must therefore be a
    // member that lives as long as context.
    QObject::connect(box, &QComboBox::activated, context, [options, pick](int index) {
        if (index >= 0 && size_t(index) < options->size())
            pick((*options)[size_t(index)].value);
    });
}

} // namespace

// choice_ starts from the requested skill and group, the hint preference of that skill and the
// round size of the active review.
ReviewSheet::ReviewSheet(std::shared_ptr<app::AppCoordinator> app, app::ReviewRequest request,
                         hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : SheetFrame(500, 24, engine, parent), app_(std::move(app)), request_(request),
      choice_(ReviewChoice::from(request.skill, request.focus, app_->save().prefs,
                                 app_->activeReview().limit)) {
    setObjectName(QStringLiteral("ReviewSheet"));
    QVBoxLayout *column = this->column();
    // This first model has no counts. It supplies the fixed texts and the number of cards; the
    // refresh at the end of the constructor fills in the real figures.
    const ReviewSheetViewModel first = buildReviewSheet({choice_, {}, 0, true});
    setWindowTitle(qs(first.title));
    column->addWidget(
        iconLabel("arrow.counterclockwise", first.title, TextRole::title2, Token::text, this));
    auto *subtitle = label(first.subtitle, TextRole::body, Token::textSecondary, this);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    auto *cardRow = new QHBoxLayout;
    cardRow->setSpacing(pt(8));
    for (const FocusCard &card : first.cards) {
        auto *button = new FocusCardButton(this);
        button->setCard(card);
        // The group is copied for the lambda, because card refers into the local model, which ends
        // with the constructor.
        const ReviewFocus focus = card.focus;
        connect(button, &QAbstractButton::clicked, this, [this, focus] {
            choice_.focus = focus;
            refresh();
        });
        cardRow->addWidget(button, 1);
        cards_.push_back(button);
    }
    column->addLayout(cardRow);
    detail_ = label("", TextRole::callout, Token::textSecondary, this);
    detail_->setWordWrap(true);
    column->addWidget(detail_);

    auto *form = new FormCard(this);
    skill_ = new QComboBox;
    form->addRow(l10n::tr("Nhóm kỹ năng"), skill_);
    // The pointer goes to the list inside model_, which refresh assigns in place, so the address
    // stays valid. The lambda takes the skill by value, as the list is replaced while it runs.
    onChoice(skill_, this, &model_.skills, [this](Skill skill) {
        choice_.skill = skill;
        refresh();
    });
    hint_ = new QComboBox;
    form->addRow(l10n::tr("Độ khó gợi ý"), hint_);
    onChoice(hint_, this, &model_.hints, [this](int mode) {
        choice_.hintMode = mode;
        refresh();
    });
    hintLine_ = label("", TextRole::callout, Token::textSecondary);
    hintLine_->setWordWrap(true);
    form->addLine(hintLine_);
    limit_ = new QComboBox;
    form->addRow(l10n::tr("Số cụm mỗi lượt"), limit_);
    onChoice(limit_, this, &model_.limits, [this](long long limit) {
        choice_.limit = limit;
        refresh();
    });
    retry_ = toggle(l10n::tr("Ôn lại cụm sai cuối vòng"));
    form->addRow(l10n::tr("Ôn lại cụm sai cuối vòng"), retry_);
    // Bound to the preference and not to choice_, so a change here outlives cancel(). The refresh
    // on saveChanged reads the preference back into the model.
    settings::bindPref(retry_, settings::pref(*app_, &apptypes::Prefs::retryMissedInRound));
    column->addWidget(form);

    notice_ = label("", TextRole::caption, Token::warning, this);
    notice_->setWordWrap(true);
    column->addWidget(notice_);

    QHBoxLayout *buttons = footer();
    buttons->addStretch(1);
    cancel_ = button(l10n::tr("Huỷ"), false, this);
    start_ = button("", true, this);
    // As the default button, it is pressed by Enter, which its title announces.
    start_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(start_);
    connect(cancel_, &QPushButton::clicked, this, &ReviewSheet::cancel);
    connect(start_, &QPushButton::clicked, this, &ReviewSheet::start);

    app::AppCoordinator *c = app_.get();
    // Study progress and preferences can change the counts while the sheet is open, so both
    // signals recompute them.
    for (auto signal : {&app::AppCoordinator::saveChanged, &app::AppCoordinator::itemsChanged})
        connect(c, signal, this, &ReviewSheet::refresh);
    refresh();
}

// Gathers the counts for the current choice, rebuilds the model and updates the widgets.
void ReviewSheet::refresh() {
    ReviewSheetInputs in;
    in.choice = choice_;
    for (const Skill skill : reviewSkills())
        in.summaries[skill] = app_->reviewSummary(skill);
    // The chosen skill comes from the request and need not be one of reviewSkills(); without this
    // line its cards would then show zero.
    in.summaries[choice_.skill] = app_->reviewSummary(choice_.skill);
    in.matchCount = int(app_->reviewRefs(choice_.skill, choice_.focus, app_->now()).size());
    in.retryMissedInRound = app_->save().prefs.retryMissedInRound;
    ReviewSheetViewModel m = buildReviewSheet(in);
    // An equal model leaves the widgets alone, so the pickers are not refilled for nothing. shown_
    // lets the first call through whatever the model holds.
    if (shown_ && m == model_)
        return;
    model_ = std::move(m);
    shown_ = true;

    // Buttons and cards are matched by index, so the model has to keep its cards in the same order
    // on every build.
    for (size_t i = 0; i < cards_.size() && i < model_.cards.size(); ++i)
        cards_[i]->setCard(model_.cards[i]);
    detail_->setText(qs(model_.focusDetail));
    showOptions(skill_, labelsOf(model_.skills), indexOf(model_.skills, model_.skill));
    showOptions(hint_, labelsOf(model_.hints), indexOf(model_.hints, model_.hint));
    hintLine_->setText(qs(model_.hintExplanation));
    showOptions(limit_, labelsOf(model_.limits), indexOf(model_.limits, model_.limit));
    // The notice is hidden when there is none, and the explanations can wrap to a different number
    // of lines, so the height is fitted again at the end.
    notice_->setVisible(model_.emptyNotice.has_value());
    notice_->setText(qs(model_.emptyNotice.value_or("")));
    start_->setText(qs(model_.startTitle));
    start_->setEnabled(model_.startEnabled);
    fitHeight();
}

// Clears the request and does not close the dialog itself. choice_ is dropped without being
// stored.
void ReviewSheet::cancel() {
    app_->setReviewRequest(std::nullopt);
}

void ReviewSheet::start() {
    // start() is public and can be called without the button, so the disabled state is checked
    // here too.
    if (!model_.startEnabled)
        return;
    // Locals hold what is needed after the request is cleared, in case that destroys the sheet.
    // The active review is stored before open, so the review page can find its configuration.
    const auto app = app_;
    const ReviewChoice choice = choice_;
    app->setActiveReview(choice.config());
    app->setReviewRequest(std::nullopt);
    app->open("review", choice.skill, false);
}

} // namespace studysheets
