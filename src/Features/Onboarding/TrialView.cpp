/*
 * Lays out the try-out's bar, caption and typing pad, and keeps their texts in step with the
 * model. activate() calls the model's show(), whose storeChanged signal runs buildPad(), so the
 * pad exists by the time activate() gives it the focus. sync() rereads the countdown, speed and
 * round badge from the model instead of tracking changes itself. The order inside column_ matters:
 * restyle() finds the bar at position 0, and buildPad() expects the stretch to be last.
 */
#include "Features/Onboarding/TrialView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DesignSystem/KeyboardRegion.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Views/NotMeasured.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"
#include "Study/Views/Pad/StudyPadModel.h"
#include "Study/Views/Pad/StudyPadView.h"

namespace onboarding {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontDesign;
using hqxthemekit::ThemeFontRole;

TrialView::TrialView(std::shared_ptr<app::AppCoordinator> app, TrialModel::Options options,
                     QWidget *parent)
    : QWidget(parent), model_(std::make_unique<TrialModel>(std::move(app), std::move(options))),
      column_(new QVBoxLayout(this)), title_(new QLabel(l10n::qtr("Gõ thử 1 phút"), this)),
      countdown_(new QLabel(this)), speed_(new QLabel(this)), round_(new QLabel(this)),
      esc_(new QPushButton(QStringLiteral("Esc"), this)),
      caption_(new QLabel(l10n::qtr("Bài thử này cũng là bài xếp lớp"), this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(title_);
    bar->addStretch(1);
    bar->addWidget(countdown_);
    round_->setObjectName(QStringLiteral("roundBadge"));
    round_->hide();
    bar->addWidget(round_);
    bar->addWidget(speed_);
    bar->addWidget(esc_);
    column_->addLayout(bar);
    caption_->setAlignment(Qt::AlignCenter);
    column_->addWidget(caption_, 0, Qt::AlignHCenter);
    column_->addStretch(1);

    // The pad's keys, not the button, take Return and Space.
    esc_->setFocusPolicy(Qt::NoFocus);
    esc_->setAccessibleName(l10n::qtr("Thoát bài thử (Esc)"));
    // Tab is the pad's: F6 takes the keyboard to the buttons.
    new designsystem::KeyboardRegion(this, [this]() -> QWidget * { return pad_; });
    connect(esc_, &QPushButton::clicked, this, [this] { model_->leave(); });
    // These connections must stand before activate() can call show(), or the store's arrival would
    // be missed and no pad built.
    connect(model_.get(), &TrialModel::storeChanged, this, &TrialView::buildPad);
    connect(model_.get(), &TrialModel::changed, this, &TrialView::sync);

    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *c) { restyle(c); });
    // Fills the labels before the session exists: the countdown reads "1:00" and the speed shows
    // the not-measured text.
    sync();
}

TrialView::~TrialView() = default;

// On the first call show() may build the pad while this widget is still hidden, and buildPad()
// then leaves the focus alone; it is given here instead.
void TrialView::activate() {
    model_->show();
    if (pad_)
        pad_->setFocus(Qt::OtherFocusReason);
}

void TrialView::deactivate() {
    // Only the rounds stop; the store and the pad stay for the next activate().
    model_->hide();
}

QString TrialView::countdownText() const {
    return countdown_->text();
}

QString TrialView::speedText() const {
    return speed_->text();
}

QString TrialView::roundText() const {
    // isHidden() is true only for a label hidden itself, so the text is reported even while the
    // window is not on screen. The check is needed because sync() leaves the old text in a hidden
    // badge.
    return round_->isHidden() ? QString() : round_->text();
}

void TrialView::sync() {
    // The namespace is spelled out because the member function of the same name would hide the
    // free one.
    countdown_->setText(QString::fromStdString(onboarding::countdownText(model_->remaining())));
    const std::optional<int> wpm = model_->wpm();
    speed_->setText((wpm ? QString::number(*wpm) : QString::fromUtf8(appviews::kNotMeasured)) +
                    QStringLiteral(" WPM"));
    appviews::readNotMeasured(speed_, !wpm);
    // Before the store is made there is no phase to read, so the badge stays hidden.
    const auto round =
        model_->store() ? studyviews::roundText(model_->store()->phase()) : std::nullopt;
    round_->setVisible(round.has_value());
    if (round)
        round_->setText(QString::fromStdString(*round));
}

void TrialView::buildPad() {
    // A repeated storeChanged finds pad_ set and adds no second pad.
    if (pad_ || !model_->store())
        return;
    // The pad has no exit handler here: Esc goes to the session, which asks to leave.
    pad_ = new studyviews::StudyPadView(model_->store(), studyviews::StudyPadStyle{}, {}, this);
    // The pad replaces the stretch below the caption.
    delete column_->takeAt(column_->count() - 1);
    column_->addWidget(pad_, 1);
    // A child created after its parent is on screen stays hidden until it is shown.
    pad_->show();
    // The model's changed() forwards only the store's metrics, while the round badge depends on
    // the phase, so phase changes are connected separately. The store exists only from here on.
    connect(model_->store(), &study::StudyStore::phaseChanged, this, &TrialView::sync);
    if (isVisible())
        pad_->setFocus(Qt::OtherFocusReason);
    sync();
}

void TrialView::restyle(const ThemeContext *c) {
    const double k = c->uiScale();
    const auto &colors = c->theme().color;
    // Item 0 is the bar's layout, added first in the constructor; buildPad() changes only the end
    // of the column.
    if (auto *bar = qobject_cast<QHBoxLayout *>(column_->itemAt(0)->layout())) {
        // Sizes follow the interface scale: at 1.5 the margin is 24 and the spacing 12.
        const int m = qRound(16 * k);
        bar->setContentsMargins(m, m, m, m);
        bar->setSpacing(qRound(8 * k));
    }
    title_->setFont(c->sz(16, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(title_, colors.textColor());
    // Digits of equal width keep the bar from shifting as the seconds pass.
    countdown_->setFont(
        c->sz(16, QFont::DemiBold, ThemeFontDesign::monospaced, ThemeFontRole::body));
    designsystem::paintText(countdown_, colors.textColor());
    speed_->setFont(c->sz(14, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(speed_, colors.textSecondaryColor());
    round_->setFont(c->sz(14, QFont::Medium, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(round_, colors.textSecondaryColor());
    esc_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    esc_->setPalette(hqxthemekit::themePalette(c->theme(), esc_->palette()));
    caption_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(caption_, colors.textSecondaryColor());
}

} // namespace onboarding
