/*
 * Builds the survey form and the thank-you card once, then shows one of them and refills both from
 * a view model that refresh recomputes. Cards report to setAnswer, which records the answer in
 * state_ and refreshes, so a tap becomes visible only by that round trip. A submission goes
 * through the store and ends with either a result or an error text in state_. Changes of the
 * store's submitting flag and of the appearance lead to the same refresh, which makes state_ and
 * the store the only sources of what is displayed.
 */
#include "HQXFeedbackKit/SurveyView.h"

#include "HQXFeedbackKit/FeedbackAPIError.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackTexts.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "HQXFeedbackKit/SurveyQuestionCard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hqxfeedbackkit {

// The survey is moved into survey_ first, so the body reads the member. Widgets are created
// without looks or texts, which the closing refresh supplies; it also fills the view model that
// presentSheet reads right after construction.
SurveyView::SurveyView(Survey survey, FeedbackStore *store, QWidget *parent)
    : QWidget(parent), survey_(std::move(survey)),
      store_(store ? store : &FeedbackStore::shared()) {
    setObjectName(QStringLiteral("SurveyView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QHBoxLayout;
    close_ = new FeedbackButton(this);
    close_->setObjectName(QStringLiteral("CloseButton"));
    navigationTitle_ = new FeedbackText(this);
    navigationTitle_->setWrap(false);
    bar->addWidget(close_);
    // The two equal stretches centre the title in the room left beside the close button, not
    // across the full width.
    bar->addStretch(1);
    bar->addWidget(navigationTitle_);
    bar->addStretch(1);
    // The bar must stay the first item of the outer layout, because refresh fetches it as item 0
    // with an unchecked cast.
    outer->addLayout(bar);
    connect(close_, &QAbstractButton::clicked, this, &SurveyView::dismiss);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off long texts are
    // expected to wrap and only height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    column_ = new QVBoxLayout(content);
    scroll->setWidget(content);
    // setWidget turns the content's background filling on; the host's background shows instead.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // The form and the success card are siblings in one column. refresh hides one of them, and a
    // hidden widget takes no room in a layout.
    form_ = new QWidget(content);
    auto *form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    header_ = new FeedbackCard(form_);
    header_->setObjectName(QStringLiteral("SurveyHeader"));
    auto *headerColumn = new QVBoxLayout(header_);
    auto *badgeRow = new QHBoxLayout;
    rewardBadge_ = new FeedbackButton(header_);
    rewardBadge_->setObjectName(QStringLiteral("RewardBadge"));
    // A button serves here just for its pill look; ignoring the mouse and refusing focus keeps it
    // from being clicked or reached with Tab.
    rewardBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    rewardBadge_->setFocusPolicy(Qt::NoFocus);
    questionCount_ = new FeedbackText(header_);
    questionCount_->setWrap(false);
    badgeRow->addWidget(rewardBadge_);
    badgeRow->addStretch(1);
    badgeRow->addWidget(questionCount_);
    title_ = new FeedbackText(header_);
    description_ = new FeedbackText(header_);
    headerColumn->addLayout(badgeRow);
    headerColumn->addWidget(title_);
    headerColumn->addWidget(description_);
    form->addWidget(header_);
    // Cards are kept in question order, since refresh hands out the card models by index. Each one
    // reports with its question's id, so a single slot serves them all.
    for (const auto &question : survey_.questions) {
        auto *card = new SurveyQuestionCard(question, form_);
        connect(card, &SurveyQuestionCard::answered, this, &SurveyView::setAnswer);
        cards_.push_back(card);
        form->addWidget(card);
    }
    errorLine_ = new FeedbackErrorLine(form_);
    form->addWidget(errorLine_);
    submit_ = new FeedbackButton(form_);
    submit_->setObjectName(QStringLiteral("SubmitButton"));
    form->addWidget(submit_);
    connect(submit_, &QAbstractButton::clicked, this, &SurveyView::submit);
    column_->addWidget(form_);

    success_ = new FeedbackCard(content);
    success_->setObjectName(QStringLiteral("RewardSuccessCard"));
    auto *successColumn = new QVBoxLayout(success_);
    successIcon_ = new FeedbackIcon(success_);
    thanks_ = new FeedbackText(success_);
    rewardPill_ = new FeedbackButton(success_);
    rewardPill_->setObjectName(QStringLiteral("RewardPill"));
    rewardPill_->setAttribute(Qt::WA_TransparentForMouseEvents);
    rewardPill_->setFocusPolicy(Qt::NoFocus);
    balance_ = new FeedbackText(success_);
    balance_->setObjectName(QStringLiteral("BalanceLine"));
    successClose_ = new FeedbackButton(success_);
    successClose_->setObjectName(QStringLiteral("SuccessCloseButton"));
    successColumn->addWidget(successIcon_, 0, Qt::AlignHCenter);
    successColumn->addWidget(thanks_);
    successColumn->addWidget(rewardPill_, 0, Qt::AlignHCenter);
    successColumn->addWidget(balance_);
    successColumn->addWidget(successClose_, 0, Qt::AlignHCenter);
    column_->addWidget(success_);
    // Takes up the spare height, so short content stays at the top of the viewport.
    column_->addStretch(1);
    connect(successClose_, &QAbstractButton::clicked, this, &SurveyView::dismiss);

    // The store may be shared, so the submit button also has to follow a submitting flag that this
    // view did not cause to change.
    connect(store_, &FeedbackStore::isSubmittingChanged, this, &SurveyView::refresh);
    tracker_ = new FeedbackAppearanceTracker(this, [this](const FeedbackAppearance &) {
        refresh();
        update();
    });
    // The tracker's first call came before tracker_ was set.
    refresh();
}

// The view is created without a parent and handed to makeSheet together with the title its
// constructor has already computed.
QDialog *SurveyView::presentSheet(QWidget *owner, const Survey &survey, FeedbackStore *store) {
    auto *view = new SurveyView(survey, store);
    QDialog *sheet =
        makeSheet(owner, view, view->viewModel().navigationTitle, QSize(520, 520), QSize(580, 640));
    sheet->setObjectName(QStringLiteral("SurveySheet"));
    return sheet;
}

// Returns early while the tracker is not yet assigned, and also without a store, in which case the
// widgets keep their last look. Otherwise it sets everything anew, so it may be called after any
// change, in any order.
void SurveyView::refresh() {
    if (!tracker_ || !store_)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    model_ = makeSurveyFormViewModel(survey_, state_, store_->isSubmitting());

    const int pad20 = app.px(20);
    column_->setContentsMargins(pad20, pad20, pad20, pad20);
    column_->setSpacing(app.px(16));
    form_->layout()->setSpacing(app.px(16));
    static_cast<QBoxLayout *>(layout()->itemAt(0)->layout())
        ->setContentsMargins(app.px(12), app.px(8), app.px(12), app.px(8));
    navigationTitle_->setLook(app.font(15, QFont::DemiBold, true), app.text);
    navigationTitle_->setText(model_.navigationTitle);
    ButtonLook closeLook;
    closeLook.foreground = app.accent;
    closeLook.font = app.font(13, QFont::Medium);
    closeLook.padding = QMargins(app.px(6), app.px(4), app.px(6), app.px(4));
    close_->setText(model_.closeText);
    close_->setLook(closeLook);

    // Both visibilities come from the same flag, so exactly one of the two parts is shown.
    form_->setVisible(!model_.done);
    success_->setVisible(model_.done);

    header_->setLook(app.surface, app.border, app.cardRadius);
    const int pad16 = app.px(16);
    header_->layout()->setContentsMargins(pad16, pad16, pad16, pad16);
    header_->layout()->setSpacing(app.px(8));
    // This look is shared: the header badge uses it as it is, and the success pill below starts
    // from a copy with the icon removed and larger padding and font.
    ButtonLook pill;
    pill.fill = withAlpha(app.positive, 0.16);
    pill.foreground = app.positive;
    pill.radius = -1;
    pill.padding = QMargins(app.px(10), app.px(5), app.px(10), app.px(5));
    pill.font = app.font(12, QFont::DemiBold);
    pill.icon = QStringLiteral("sparkles");
    pill.iconSide = app.px(13);
    pill.spacing = app.px(4);
    rewardBadge_->setLook(pill);
    rewardBadge_->setText(model_.rewardBadge.value_or(QString()));
    rewardBadge_->setVisible(model_.rewardBadge.has_value());
    questionCount_->setLook(app.font(12, QFont::Normal), app.textSecondary);
    questionCount_->setText(model_.questionCount);
    title_->setLook(app.font(20, QFont::Bold, true), app.text);
    title_->setText(model_.title);
    description_->setLook(app.font(14, QFont::Normal), app.textSecondary);
    description_->setText(model_.description.value_or(QString()));
    description_->setVisible(model_.description.has_value());
    // Updates every card, not just the one that was tapped. Stopping at the shorter list guards
    // against differing counts.
    for (std::size_t i = 0; i < cards_.size() && i < model_.cards.size(); ++i)
        cards_[i]->apply(model_.cards[i], app);

    errorLine_->setLook(app);
    errorLine_->setError(model_.errorText);

    ButtonLook submitLook;
    // The dimmed colour and the enabled state are separate model fields, so the colour alone does
    // not stop a click; submit checks its conditions again itself.
    submitLook.fill = model_.submitDimmed ? withAlpha(app.accent, 0.45) : app.accent;
    submitLook.foreground = app.onAccent;
    submitLook.radius = app.controlRadius;
    submitLook.padding = QMargins(0, app.px(12), 0, app.px(12));
    submitLook.font = app.font(15, QFont::DemiBold);
    submitLook.icon = QStringLiteral("checkmark.seal.fill");
    submitLook.iconSide = app.px(16);
    submitLook.busy = model_.submitting;
    submit_->setText(model_.submitText);
    // Named as shown: read from the text, its "&" would be taken as a mnemonic.
    submit_->setAccessibleName(model_.submitText);
    submit_->setLook(submitLook);
    submit_->setEnabled(model_.submitEnabled);

    success_->setLook(app.surface, app.border, app.cardRadius);
    const int pad28 = app.px(28);
    success_->layout()->setContentsMargins(pad28, pad28, pad28, pad28);
    success_->layout()->setSpacing(app.px(14));
    successIcon_->setIcon(QStringLiteral("sparkles"), app.px(46), app.positive);
    thanks_->setLook(app.font(20, QFont::Bold, true), app.text, 0, Qt::AlignHCenter);
    thanks_->setText(model_.thanks);
    ButtonLook bigPill = pill;
    bigPill.icon.clear();
    bigPill.padding = QMargins(app.px(14), app.px(8), app.px(14), app.px(8));
    bigPill.font = app.font(16, QFont::DemiBold);
    rewardPill_->setLook(bigPill);
    rewardPill_->setText(model_.rewardPill.value_or(QString()));
    rewardPill_->setVisible(model_.rewardPill.has_value());
    balance_->setLook(app.font(14, QFont::Normal), app.textSecondary, 0, Qt::AlignHCenter);
    balance_->setText(model_.balanceLine);
    ButtonLook prominent;
    prominent.fill = app.accent;
    prominent.foreground = app.onAccent;
    prominent.radius = app.controlRadius;
    prominent.padding = QMargins(app.px(16), app.px(6), app.px(16), app.px(6));
    prominent.font = app.font(13, QFont::Medium);
    successClose_->setText(model_.closeText);
    successClose_->setLook(prominent);
}

// Replaces any earlier answer to the same question. The refresh runs before control returns to the
// card that emitted the signal, so its next tap starts from the updated model.
void SurveyView::setAnswer(const QString &questionId, const SurveyAnswerValue &answer) {
    state_.answers.insert_or_assign(questionId, answer);
    refresh();
}

// Does nothing without a store, after a submission has succeeded, while a required answer is
// missing, or while the store is submitting. A failed attempt leaves no result, so the user can
// try again with the answers still in place.
void SurveyView::submit() {
    if (!store_ || state_.result || missingRequired(survey_, state_.answers) ||
        store_->isSubmitting())
        return;
    // Clears the previous failure and redraws before sending, so an old error does not stay
    // visible during the new attempt.
    state_.errorText.reset();
    refresh();
    whenFinished(this, store_->submitSurvey(survey_, state_.answers),
                 [this](const foundation::Result<SurveySubmissionResult> &result) {
                     if (result) {
                         // The result is stored and displayed before completed is emitted, so
                         // listeners find the view already in its final state.
                         state_.result = *result;
                         refresh();
                         emit completed(*result);
                     } else {
                         // Only the error text changes on failure; the answers in state_ are kept.
                         state_.errorText = failureText(result.error(), store_->configuration());
                         refresh();
                     }
                 });
}

// The signal goes out first, while the sheet is still open. If the top-level window is not a
// dialog, the signal is all that happens, and closing is up to whoever hosts the view.
void SurveyView::dismiss() {
    emit dismissRequested();
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->reject();
}

void SurveyView::paintEvent(QPaintEvent *) {
    // A paint without a tracker has no appearance to take the background colour from, so it draws
    // nothing.
    if (!tracker_)
        return;
    QPainter p(this);
    p.fillRect(rect(), tracker_->appearance().background);
}

} // namespace hqxfeedbackkit
