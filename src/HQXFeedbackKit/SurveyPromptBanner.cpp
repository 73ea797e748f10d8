/*
 * Shows a card that invites to a survey, offers quick feedback, or hides itself when there is
 * neither. The constructor builds both variants once; refresh() then reads the store and the
 * appearance, recomputes model_ and restyles every piece. Store signals and appearance changes all
 * lead to refresh(), so the widgets hold no state of their own to keep in step. Clicks open a
 * sheet, go to a presenter or tell the store, and paintEvent draws the card behind the children.
 */
#include "HQXFeedbackKit/SurveyPromptBanner.h"

#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackTexts.h"
#include "HQXFeedbackKit/FeedbackView.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "HQXFeedbackKit/SurveyView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace hqxfeedbackkit {

namespace {

// A button used as a plain label: mouse events pass through to what lies beneath, and it takes no
// keyboard focus. Its look and text come later from refresh().
FeedbackButton *pill(QWidget *parent, const QString &name) {
    auto *button = new FeedbackButton(parent);
    button->setObjectName(name);
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SurveyPromptBanner::SurveyPromptBanner(FeedbackStore *store, SurveyPlacement placement,
                                       bool showQuickFeedbackShortcut, QWidget *parent)
    : QWidget(parent), store_(store ? store : &FeedbackStore::shared()), placement_(placement),
      shortcut_(showQuickFeedbackShortcut) {
    setObjectName(QStringLiteral("SurveyPromptBanner"));
    auto *outer = new QVBoxLayout(this);

    // Both variants live as long as the banner and are only shown or hidden, so refresh() can set
    // either one without checking that it exists.
    surveyVariant_ = new QWidget(this);
    auto *surveyColumn = new QVBoxLayout(surveyVariant_);
    surveyColumn->setContentsMargins(0, 0, 0, 0);
    auto *first = new QHBoxLayout;
    gift_ = pill(surveyVariant_, QStringLiteral("GiftIcon"));
    auto *texts = new QVBoxLayout;
    auto *titleLine = new QHBoxLayout;
    title_ = new FeedbackText(surveyVariant_);
    title_->setObjectName(QStringLiteral("BannerTitle"));
    rewardPill_ = pill(surveyVariant_, QStringLiteral("RewardPill"));
    // The pill right after the title; the free space goes after both. The title keeps its one
    // line while the banner has room and wraps only when it has not.
    title_->setWholeLineHint(true);
    titleLine->addWidget(title_);
    titleLine->addWidget(rewardPill_, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    description_ = new FeedbackText(surveyVariant_);
    description_->setObjectName(QStringLiteral("BannerDescription"));
    texts->addLayout(titleLine);
    texts->addWidget(description_);
    close_ = new FeedbackButton(surveyVariant_);
    close_->setObjectName(QStringLiteral("DismissButton"));
    // The button shows only an icon, so this name is what a screen reader has to announce.
    close_->setAccessibleName(kitText("Đóng"));
    first->addWidget(gift_, 0, Qt::AlignTop);
    // The stretch gives the texts all spare width, which keeps the close button at the far edge.
    first->addLayout(texts, 1);
    first->addWidget(close_, 0, Qt::AlignTop);
    auto *second = new QHBoxLayout;
    surveyButton_ = new FeedbackButton(surveyVariant_);
    surveyButton_->setObjectName(QStringLiteral("TakeSurveyButton"));
    feedbackButton_ = new FeedbackButton(surveyVariant_);
    feedbackButton_->setObjectName(QStringLiteral("FeedbackButton"));
    second->addWidget(surveyButton_);
    second->addWidget(feedbackButton_);
    second->addStretch(1);
    // refresh() finds these layouts by position: the first row is item 0 and the button row item
    // 1; within the first row the texts are item 1, and their item 0 is the title line. Adding or
    // moving an item here means changing the indexes there.
    surveyColumn->addLayout(first);
    surveyColumn->addLayout(second);
    outer->addWidget(surveyVariant_);

    quickVariant_ = new QWidget(this);
    auto *quick = new QHBoxLayout(quickVariant_);
    quick->setContentsMargins(0, 0, 0, 0);
    quickIcon_ = new FeedbackIcon(quickVariant_);
    auto *quickTexts = new QVBoxLayout;
    quickTexts->setSpacing(2);
    quickTitle_ = new FeedbackText(quickVariant_);
    quickDetail_ = new FeedbackText(quickVariant_);
    quickTexts->addWidget(quickTitle_);
    quickTexts->addWidget(quickDetail_);
    balancePill_ = pill(quickVariant_, QStringLiteral("BalancePill"));
    quickFeedbackButton_ = new FeedbackButton(quickVariant_);
    quickFeedbackButton_->setObjectName(QStringLiteral("QuickFeedbackButton"));
    quick->addWidget(quickIcon_);
    quick->addLayout(quickTexts, 1);
    quick->addWidget(balancePill_);
    quick->addWidget(quickFeedbackButton_);
    outer->addWidget(quickVariant_);

    connect(close_, &QAbstractButton::clicked, this, &SurveyPromptBanner::dismissSurvey);
    connect(surveyButton_, &QAbstractButton::clicked, this, &SurveyPromptBanner::openSurvey);
    connect(feedbackButton_, &QAbstractButton::clicked, this, &SurveyPromptBanner::openFeedback);
    connect(quickFeedbackButton_, &QAbstractButton::clicked, this,
            &SurveyPromptBanner::openFeedback);
    // The signals can share one list only while their member-pointer types are the same; one with
    // a different signature needs its own connect.
    for (auto signal :
         {&FeedbackStore::surveysChanged, &FeedbackStore::completedSurveyIDsChanged,
          &FeedbackStore::dismissedBannerIDsChanged, &FeedbackStore::creditBalanceChanged})
        connect(store_, signal, this, &SurveyPromptBanner::refresh);
    tracker_ = new FeedbackAppearanceTracker(this, [this](const FeedbackAppearance &) {
        refresh();
        update();
    });
    // The tracker's first call came before tracker_ was set.
    refresh();
}

// Rebuilds the whole display from current values rather than applying a change, so repeated calls
// or signals in another order end in the same state.
void SurveyPromptBanner::refresh() {
    // Drops the call the tracker makes during its own construction; the constructor's closing
    // refresh() makes up for it.
    if (!tracker_ || !store_)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    // Kept in survey_ so that a click acts on the survey being shown.
    survey_ = store_->primaryBannerSurvey(placement_);
    model_ = makeSurveyPromptBannerViewModel(survey_, store_->creditBalance(), shortcut_);
    using Kind = SurveyPromptBannerViewModel::Kind;
    // Visibility is decided here: a host that hides the banner sees it return at the next refresh
    // that has something to show.
    setVisible(model_.kind != Kind::none);
    surveyVariant_->setVisible(model_.kind == Kind::survey);
    quickVariant_->setVisible(model_.kind == Kind::quickFeedback);

    const int pad = app.px(14);
    layout()->setContentsMargins(pad, pad, pad, pad);
    surveyVariant_->layout()->setSpacing(app.px(10));
    // The casts are unchecked and rely on the item order set up in the constructor.
    auto *first = static_cast<QHBoxLayout *>(surveyVariant_->layout()->itemAt(0)->layout());
    first->setSpacing(app.px(12));
    auto *texts = static_cast<QVBoxLayout *>(first->itemAt(1)->layout());
    texts->setSpacing(app.px(4));
    static_cast<QHBoxLayout *>(texts->itemAt(0)->layout())->setSpacing(app.px(8));
    static_cast<QHBoxLayout *>(surveyVariant_->layout()->itemAt(1)->layout())
        ->setSpacing(app.px(10));
    quickVariant_->layout()->setSpacing(app.px(12));

    ButtonLook giftLook;
    giftLook.fill = withAlpha(app.accent, 0.14);
    giftLook.foreground = app.accent;
    giftLook.radius = app.controlRadius;
    const int p10 = app.px(10);
    giftLook.padding = QMargins(p10, p10, p10, p10);
    giftLook.icon = QStringLiteral("gift.fill");
    giftLook.iconSide = app.px(20);
    gift_->setLook(giftLook);
    title_->setLook(app.font(15, QFont::DemiBold, true), app.text, 2);
    title_->setText(model_.title);
    ButtonLook pillLook;
    pillLook.fill = withAlpha(app.positive, 0.16);
    pillLook.foreground = app.positive;
    // A radius below 0 draws a capsule, whatever height the scaled font and padding give.
    pillLook.radius = -1;
    pillLook.padding = QMargins(app.px(8), app.px(3), app.px(8), app.px(3));
    pillLook.font = app.font(11, QFont::DemiBold);
    rewardPill_->setLook(pillLook);
    // An absent reward clears the text as well as hiding the pill, so no old amount stays behind.
    rewardPill_->setText(model_.rewardPill.value_or(QString()));
    rewardPill_->setVisible(model_.rewardPill.has_value());
    description_->setLook(app.font(13, QFont::Normal), app.textSecondary, 2);
    description_->setText(model_.description.value_or(QString()));
    description_->setVisible(model_.description.has_value());
    ButtonLook closeLook;
    // Fill and stroke stay invalid, so only the cross is drawn, without a face or outline.
    closeLook.foreground = app.textSecondary;
    closeLook.icon = QStringLiteral("xmark");
    closeLook.iconSide = 12; // fixed at any scale, as its padding
    closeLook.padding = QMargins(6, 6, 6, 6);
    close_->setLook(closeLook);

    ButtonLook surveyLook;
    surveyLook.fill = app.accent;
    surveyLook.foreground = app.onAccent;
    surveyLook.radius = app.controlRadius;
    surveyLook.padding = QMargins(app.px(14), app.px(8), app.px(14), app.px(8));
    surveyLook.font = app.font(13, QFont::DemiBold);
    surveyLook.icon = QStringLiteral("checklist");
    surveyLook.iconSide = app.px(14);
    surveyButton_->setText(model_.surveyButton);
    surveyButton_->setLook(surveyLook);

    ButtonLook feedbackLook;
    feedbackLook.fill = app.surfaceAlt;
    feedbackLook.stroke = app.border;
    feedbackLook.foreground = app.text;
    feedbackLook.radius = app.controlRadius;
    feedbackLook.padding = QMargins(app.px(12), app.px(8), app.px(12), app.px(8));
    feedbackLook.font = app.font(13, QFont::Medium);
    feedbackLook.icon = QStringLiteral("square.and.pencil");
    feedbackLook.iconSide = app.px(14);
    // Both variants have a feedback button with the same look and text. Showing the one in the
    // hidden variant has no visible effect, because a child does not appear while its parent is
    // hidden.
    for (FeedbackButton *b : {feedbackButton_, quickFeedbackButton_}) {
        b->setText(model_.feedbackButton);
        b->setLook(feedbackLook);
        b->setVisible(model_.showFeedbackButton);
    }

    quickIcon_->setIcon(QStringLiteral("bubble.left.and.text.bubble.right"), app.px(18),
                        app.accent);
    quickTitle_->setLook(app.font(14, QFont::DemiBold), app.text);
    quickTitle_->setText(model_.quickTitle);
    quickDetail_->setLook(app.font(12, QFont::Normal), app.textSecondary);
    quickDetail_->setText(model_.quickDetail);
    // Starts from the reward pill's look and keeps its text colour and capsule shape, so a change
    // to those in pillLook reaches this pill too.
    ButtonLook balanceLook = pillLook;
    balanceLook.fill = withAlpha(app.positive, 0.14);
    balanceLook.padding = QMargins(app.px(9), app.px(4), app.px(9), app.px(4));
    balanceLook.font = app.font(12, QFont::DemiBold);
    balanceLook.icon = QStringLiteral("sparkles");
    balanceLook.iconSide = app.px(12);
    balanceLook.spacing = app.px(4);
    balancePill_->setLook(balanceLook);
    balancePill_->setText(model_.balancePill.value_or(QString()));
    balancePill_->setVisible(model_.balancePill.has_value());
    // The outline colour depends on the variant, so the banner itself must repaint, not only its
    // children.
    update();
}

// A presenter, when set, replaces the built-in sheet entirely and is called on each click without
// regard to sheet_. Otherwise the sheet opens only if none is held; sheet_ is shared with
// openFeedback(), so a survey and a feedback sheet are not opened on top of each other.
void SurveyPromptBanner::openSurvey() {
    if (survey_ && presenter_) {
        presenter_(*survey_);
        return;
    }
    if (!survey_ || sheet_)
        return;
    sheet_ = SurveyView::presentSheet(this, *survey_, store_);
    sheet_->open();
}

// Hides nothing itself: the store records the dismissal, and the banner changes when a store
// signal brings refresh() back.
void SurveyPromptBanner::dismissSurvey() {
    if (survey_ && store_)
        store_->dismissBanner(survey_->id);
}

// Serves the feedback buttons of both variants. The presenter plays no part here, as it takes
// surveys only.
void SurveyPromptBanner::openFeedback() {
    if (sheet_)
        return;
    sheet_ = FeedbackView::presentSheet(this, store_);
    sheet_->open();
}

void SurveyPromptBanner::paintEvent(QPaintEvent *) {
    // Without a tracker there are no colours to draw with, and without a variant there is no card.
    if (!tracker_ || model_.kind == SurveyPromptBannerViewModel::Kind::none)
        return;
    const FeedbackAppearance &app = tracker_->appearance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A 1 pixel pen is centred on its path, so the half-pixel inset puts the outline exactly on
    // the outermost pixels. At a width of 300 the path runs from 0.5 to 299.5 and the line covers
    // 0 to 1 and 299 to 300; without the inset half of it would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), app.cardRadius,
                        app.cardRadius);
    p.fillPath(path, app.surface);
    // The survey variant stands out by a translucent accent outline; quick feedback keeps the
    // ordinary border.
    p.setPen(QPen(model_.kind == SurveyPromptBannerViewModel::Kind::survey
                      ? withAlpha(app.accent, 0.45)
                      : app.border,
                  1));
    p.drawPath(path);
}

} // namespace hqxfeedbackkit
