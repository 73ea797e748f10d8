/*
 * Builds the speaking screen's widgets and ties them to its model: keys and the leave button go to
 * the model, and its change signal comes back through refresh, which updates the bar, the card and
 * the leave question. The card is made on activation, not in the constructor, so the methods that
 * use it first check that it exists. A refresh also offers the card for fitting, but fitCard
 * measures again only when its remembered shape differs. A window resize or a change of the
 * window's scale clears that shape first, since the same content then needs a new size.
 */
#include "Features/Speaking/SpeakingView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/FittedScale.h"
#include "DesignSystem/KeyboardRegion.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Views/Placeholder.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace speaking {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

SpeakingView::SpeakingView(std::shared_ptr<app::AppCoordinator> app, std::string unitID,
                           std::unique_ptr<SpeechInput> input, QWidget *parent)
    : QWidget(parent), app_(std::move(app)) {
    if (!input)
        input = std::make_unique<RecognizerInput>();
    model_ = new SpeakingModel(app_, std::move(unitID), std::move(input), this);
    // The screen holds the keyboard (Space to speak), as a screen reader announces it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(l10n::qtr("Luyện nói"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new QWidget(this);
    bar_->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(bar_);
    title_ = new QLabel(bar_);
    progress_ = new hqxthemekit::ThemedProgressBar(0, 1, 6, std::nullopt, bar_);
    counter_ = new QLabel(bar_);
    device_ = new QLabel(bar_);
    leave_ = new QPushButton(l10n::qtr("Thoát (Esc)"), bar_);
    // A click or Tab must not move the keyboard onto the button, where Space would press it
    // instead of recording.
    leave_->setFocusPolicy(Qt::NoFocus);
    connect(leave_, &QPushButton::clicked, model_, &SpeakingModel::leave);
    // The screen keeps its keys: F6 takes the keyboard to its buttons.
    new designsystem::KeyboardRegion(this, [this]() -> QWidget * { return this; });
    row->addWidget(title_);
    row->addWidget(progress_);
    row->addWidget(counter_);
    row->addStretch(1);
    row->addWidget(device_);
    row->addWidget(leave_);
    column->addWidget(bar_);
    rule_ = new QWidget(this);
    rule_->setFixedHeight(1);
    rule_->setAutoFillBackground(true);
    column->addWidget(rule_);

    connect(model_, &SpeakingModel::changed, this, &SpeakingView::refresh);
    // Restyled first: refresh may fit the card, and the room left for it is measured from the bar,
    // whose fonts and margins restyle sets.
    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        restyle();
        refresh();
    });
}

// A view destroyed while still active has to take the model off screen itself. The model is a
// child object, deleted only after this body by the base class, so the pointer still holds here.
SpeakingView::~SpeakingView() {
    if (active_)
        model_->disappear();
}

void SpeakingView::activate() {
    active_ = true;
    model_->show();
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Without a current segment a notice naming the unit takes the card's place, and card_,
    // scroll_ and cardScale_ stay null.
    if (model_->current()) {
        card_ = new SegmentCard(*model_);
        card_->setImageSource(images_);
        // At a large interface size the graded card is taller than the window: it scrolls, the
        // window's background showing through.
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("cardScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setFocusPolicy(Qt::NoFocus);
        // The scroll area takes ownership of the card, which was made without a parent. setWidget
        // also switches the card's background filling on, so the call that turns it off has to
        // come after.
        scroll->setWidget(card_);
        scroll->viewport()->setAutoFillBackground(false);
        card_->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        scroll->show();
        scroll_ = scroll;
        cardScale_ = new designsystem::FittedScale(this, card_);
        // The segment, message and score are the same after a scale change, so without the
        // clearing fitCard would return early and keep the old size.
        connect(cardScale_, &designsystem::FittedScale::windowChanged, this, [this] {
            fittedFor_.clear();
            fitCard();
        });
    } else {
        notice_ = new appviews::Placeholder(l10n::qtr("Không mở được unit này"),
                                            QString::fromStdString(model_->unitID()), this);
        column->addWidget(notice_, 1);
        notice_->show();
    }
    refresh();
    // Key events go to the widget with the focus; without this Space would not reach the model
    // until the learner clicked the screen.
    setFocus();
}

// The flag makes a second call do nothing and keeps the destructor from calling disappear again.
void SpeakingView::deactivate() {
    if (!active_)
        return;
    active_ = false;
    model_->disappear();
}

void SpeakingView::restyle() {
    const ThemeContext *c = ThemeContext::of(this);
    // The bar follows the window's scale, not the card's fitted one. At 1.25 its side margins are
    // 16 * 1.25 = 20 pixels and its spacing 17.5, rounded to 18.
    const double k = c->uiScale();
    const auto &colors = c->theme().color;
    QColor surface = colors.surfaceColor();
    surface.setAlphaF(0.72f);
    QPalette p = bar_->palette();
    p.setColor(QPalette::Window, surface);
    bar_->setPalette(p);
    bar_->layout()->setContentsMargins(qRound(16 * k), qRound(12 * k), qRound(16 * k),
                                       qRound(12 * k));
    static_cast<QHBoxLayout *>(bar_->layout())->setSpacing(qRound(14 * k));
    title_->setFont(c->sz(15, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(title_, colors.textColor());
    progress_->setFixedWidth(qRound(170 * k));
    counter_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(counter_, colors.textSecondaryColor());
    device_->setFont(c->sz(12, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(device_, colors.textSecondaryColor());
    leave_->setFont(c->sz(12, QFont::Normal, std::nullopt, ThemeFontRole::body));
    QPalette r = rule_->palette();
    r.setColor(QPalette::Window, colors.borderColor());
    rule_->setPalette(r);
}

void SpeakingView::refresh() {
    title_->setText(QString::fromStdString(model_->title()));
    const auto total = model_->segs().size();
    // Counts the segments before the current one: on the third of four the bar stands at 2 of 4.
    // With no segments the total is given as 1, so the bar never gets a range of zero.
    progress_->setValue(double(model_->index()), total ? double(total) : 1.0);
    counter_->setText(QString::fromStdString(model_->counter()));
    // Recognition never leaves this computer; without the model the message says what to install.
    device_->setText(l10n::qtr("Nhận giọng trên máy"));
    if (card_) {
        card_->refresh();
        fitCard();
        // A message or a score that comes up may lie below the fold at a large interface size.
        const int answer = model_->result() ? 2 : model_->error() ? 1 : 0;
        // Scrolls only when the kind of answer changes, so later refreshes with the same one leave
        // the learner's own scrolling alone. The zero timer waits for the event loop, so that the
        // card can be laid out first.
        if (answer != answer_ && answer != 0)
            QTimer::singleShot(0, this, &SpeakingView::revealAnswer);
        answer_ = answer;
    }
    followLeaveQuestion();
}

// Until the card exists nothing has been fitted, and the window's scale stands in.
double SpeakingView::cardScale() const {
    return cardScale_ ? cardScale_->scale() : ThemeContext::of(this)->uiScale();
}

void SpeakingView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fittedFor_.clear();
    fitCard();
}

void SpeakingView::fitCard() {
    // fitting_ turns away a nested call, such as one from a resize, while the card is being
    // measured and rescaled.
    if (!card_ || !cardScale_ || fitting_ || height() <= 0)
        return;
    // Sized again only when what it shows changes its height: not for the level bars or the
    // caption of a reading.
    const auto &error = model_->error();
    // The third segment with a score and no message gives "2|1|"; a different message text gives a
    // different shape, since it may wrap onto more lines.
    const QString shape = QStringLiteral("%1|%2|%3")
                              .arg(model_->index())
                              .arg(model_->result() ? 1 : 0)
                              .arg(error ? QString::fromStdString(*error) : QString());
    if (shape == fittedFor_)
        return;
    fittedFor_ = shape;
    const QScopedValueRollback busy(fitting_, true);
    designsystem::FittedScale::invalidateLayouts(bar_);
    const int room = height() - bar_->sizeHint().height() - rule_->height();
    const int width = this->width();
    // heightForWidth is negative for a widget whose height does not depend on its width; the size
    // hint is used then. The minimum height is a floor in both cases.
    const auto cardHeight = [this, width] {
        designsystem::FittedScale::invalidateLayouts(card_);
        const int h = card_->heightForWidth(width);
        return std::max(h >= 0 ? h : card_->sizeHint().height(), card_->minimumSizeHint().height());
    };
    const auto fits = [&] {
        return cardHeight() <= room && card_->minimumSizeHint().width() <= width;
    };
    // The card as the column it is at the window's size; where that does not fit, the score
    // beside the microphone when that lets it draw larger; then the largest size that fits.
    card_->setPictureRoom(0);
    // An earlier fit may have left the score beside the controls, so each fit starts again from
    // the column.
    card_->setResultBesideControls(false);
    const double k = cardScale_->windowScale();
    cardScale_->setScale(k);
    if (!fits()) {
        const double column = cardScale_->fit(k, fits);
        // The search can end at a scale where the card still does not fit, so this is asked again,
        // before the arrangement changes.
        const bool columnFits = fits();
        if (model_->result()) {
            card_->setResultBesideControls(true);
            const double beside = cardScale_->fit(k, fits);
            // The column comes back when it draws larger, or at equal scales when it fits or when
            // neither does. With 1.2 for the column and 1.4 beside, the score stays beside; with
            // 1.0 for both, it stays only if that alone fits.
            if (beside < column || (beside == column && (columnFits || !fits()))) {
                card_->setResultBesideControls(false);
                cardScale_->setScale(column);
            }
        }
    }
    // The picture gets the height the rest leaves, less a gap: a room of 700, a card of 500 and a
    // scale of 1.5 leave 700 - 500 - 30 = 170. A card taller than the room gives a negative
    // number, taken as 0.
    const int left = room - cardHeight() - qRound(20 * cardScale_->scale());
    card_->setPictureRoom(std::max(0, left));
    // A card that fits has the whole width: a scroll bar would narrow it and wrap its lines.
    scroll_->setVerticalScrollBarPolicy(fits() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

// Runs from a timer, so the answer is looked up afresh and may be gone by now. A score goes before
// a message, the same order as in refresh.
void SpeakingView::revealAnswer() {
    if (!card_ || !scroll_)
        return;
    QWidget *answer = model_->result()  ? card_->resultBlock()
                      : model_->error() ? static_cast<QWidget *>(card_->errorLine())
                                        : nullptr;
    if (!answer || !answer->isVisible())
        return;
    // From the phrase down to the answer when both fit; else the answer's own top.
    const int margin = qRound(12 * ThemeContext::of(this)->uiScale());
    scroll_->ensureWidgetVisible(card_->headline(), 0, margin);
    scroll_->ensureWidgetVisible(answer, 0, margin);
}

// The leave question is window-modal and follows the model's flag.
void SpeakingView::followLeaveQuestion() {
    if (!model_->askLeave()) {
        if (question_)
            question_->close();
        return;
    }
    // Refreshes keep coming while the question is open; it must not be opened twice.
    if (question_)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, l10n::qtr("Thoát bài đang làm dở?"),
                                l10n::qtr("Thoát bài đang làm dở?"), QMessageBox::NoButton, this);
    box->setInformativeText(QString::fromStdString(model_->leaveWarning()));
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed, and question_, a QPointer, then becomes null, so a later
    // request can open a new one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *stay = box->addButton(l10n::qtr("Ở lại"), QMessageBox::RejectRole);
    QPushButton *go = box->addButton(l10n::qtr("Thoát bài"), QMessageBox::DestructiveRole);
    box->setDefaultButton(stay);
    connect(box, &QMessageBox::finished, this, [this, box, go] {
        // Anything but the leave button, Escape included, counts as staying.
        const bool leave = box->clickedButton() == go;
        // Lowered before either branch, so that a later refresh does not put the question up
        // again.
        model_->setAskLeave(false);
        if (leave)
            model_->quit();
        else
            setFocus();
    });
    question_ = box;
    box->open();
}

void SpeakingView::keyPressEvent(QKeyEvent *event) {
    const KeyPhase phase = event->isAutoRepeat() ? KeyPhase::repeat : KeyPhase::down;
    // A key the model does not handle goes on to QWidget, which lets it pass to the parent.
    if (!model_->handle(event->key(), phase, event->text()))
        QWidget::keyPressEvent(event);
}

void SpeakingView::keyReleaseEvent(QKeyEvent *event) {
    // X11 sends a held key's repeat as release and press pairs marked as auto-repeat.
    const KeyPhase phase = event->isAutoRepeat() ? KeyPhase::repeat : KeyPhase::up;
    if (!model_->handle(event->key(), phase, event->text()))
        QWidget::keyReleaseEvent(event);
}

} // namespace speaking
