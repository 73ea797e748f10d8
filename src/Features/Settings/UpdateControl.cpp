/*
 * Shows the state of the app updater as one line with an optional spinner, icon and button, above
 * optional notes and a progress bar. A state change runs refresh(), which turns the state into an
 * UpdateControlModel, stores it in model_ and hands it to present() to fill the widgets. A theme
 * change calls present() directly with the stored model. A click goes the other way: act() reads
 * the action from that same model and calls the updater.
 */
#include "Features/Settings/UpdateControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "DesignSystem/ScaledLengths.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ThemedText.h"
#include "HQXThemeKit/ThemeContext.h"

namespace settings {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using Tone = UpdateControlModel::Tone;

namespace {

// There is no default case, so a compiler can warn when a new tone is not handled; secondary
// leaves the switch and takes the last return.
Token tokenOf(Tone tone) {
    switch (tone) {
    case Tone::positive:
        return Token::positive;
    case Tone::accent:
        return Token::accent;
    case Tone::danger:
        return Token::danger;
    case Tone::text:
        return Token::text;
    case Tone::secondary:
        break;
    }
    return Token::textSecondary;
}

// A small busy indicator: an endless bar, narrow.
QProgressBar *smallSpinner() {
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 8);
    return bar;
}

} // namespace

UpdateControl::UpdateControl(kqprogress::AppUpdater *updater, bool compact, QWidget *parent)
    : QWidget(parent), updater_(updater), compact_(compact), spinner_(smallSpinner()),
      text_(new ThemedLabel(QString(), {})), notes_(new ThemedLabel(QString(), {})),
      icon_(new QLabel), bar_(new QProgressBar), button_(new QPushButton) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    designsystem::keepSpacing(this, column, 6);
    auto *line = new QHBoxLayout;
    designsystem::keepSpacing(this, line, 8);
    line->addWidget(spinner_);
    line->addWidget(icon_);
    line->addWidget(text_, 1);
    line->addWidget(button_);
    column->addLayout(line);
    column->addWidget(notes_);
    column->addWidget(bar_);
    text_->setWordWrap(true);
    notes_->setWordWrap(true);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    connect(button_, &QPushButton::clicked, this, &UpdateControl::act);
    // The updater may be null: nothing is connected then, and refresh() shows the model of a
    // default state.
    if (updater_)
        connect(updater_, &kqprogress::AppUpdater::stateChanged, this, &UpdateControl::refresh);
    // The icon is a pixmap drawn in one colour and size, so a new theme or scale needs it drawn
    // again. Calling refresh() would not do, as it stops when the model is unchanged.
    new hqxthemekit::ThemeContextTracker(this,
                                         [this](hqxthemekit::ThemeContext *) { present(model_); });
    refresh();
}

void UpdateControl::refresh() {
    UpdateControlModel m = updater_ ? UpdateControlModel::of(updater_->state(), compact_)
                                    : UpdateControlModel::of({}, compact_);
    // An equal model is not drawn twice. A null text marks a label not yet filled, so a first
    // model that equals the initial model_ is still presented.
    if (m == model_ && !text_->text().isNull())
        return;
    model_ = std::move(m);
    present(model_);
}

// Sets the visibility of every part on each call, so nothing from the state before stays on
// screen.
void UpdateControl::present(const UpdateControlModel &m) {
    // Not yet in its page, showing would open it as a window of its own (and take the keyboard
    // from the main window); it shows with the page it joins.
    if (!m.visible || !isWindow())
        setVisible(m.visible);
    spinner_->setVisible(m.spinner);
    text_->setVisible(!m.text.isEmpty());
    text_->setText(m.text);
    // A headline wins over the caption font: with both set the size is 15, not 11.5.
    const double size = m.headline ? 15 : m.captionFont ? 11.5 : 13;
    text_->setStyle(TextStyle{size, m.headline ? QFont::DemiBold : QFont::Normal,
                              hqxthemekit::ThemeFontRole::body, tokenOf(m.tone)});
    notes_->setVisible(!m.notes.isEmpty());
    notes_->setText(m.notes);
    notes_->setStyle(
        TextStyle{11.5, QFont::Normal, hqxthemekit::ThemeFontRole::body, Token::textSecondary});
    icon_->setVisible(m.headline);
    if (m.headline) {
        const auto *c = hqxthemekit::ThemeContext::of(this);
        if (!c)
            c = hqxthemekit::ThemeContext::defaultContext();
        icon_->setPixmap(designsystem::SystemIcons::pixmap(
            QStringLiteral("arrow.down.circle.fill"), qRound(16 * c->uiScale()),
            c->theme().color.accentColor(), devicePixelRatioF()));
    }
    bar_->setVisible(m.progress.has_value());
    // The bar counts in thousandths and the cast cuts off the rest: 0.4567 gives 456. Without a
    // progress the bar is hidden and set to 0.
    bar_->setValue(int(m.progress.value_or(0) * 1000));
    button_->setVisible(m.action != UpdateControlModel::Action::none);
    // A button reads a single ampersand as the mark of a shortcut key, so "A & B" is passed as "A
    // && B" to show as written. The change is made on a copy, leaving the model as it was.
    button_->setText(QString(m.button).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button_->setDefault(m.prominent);
}

void UpdateControl::act() {
    if (!updater_)
        return;
    // The release of the state on screen, whatever the updater moved to meanwhile.
    const UpdateControlModel shown = model_;
    switch (shown.action) {
    case UpdateControlModel::Action::check:
        updater_->check(false);
        break;
    case UpdateControlModel::Action::install:
        // Installing needs a release, so without one the click does nothing. Taking it from the
        // copy also keeps it intact if the call changes the state and refresh() replaces model_
        // before it returns.
        if (shown.release)
            updater_->install(*shown.release);
        break;
    case UpdateControlModel::Action::none:
        break;
    }
}

} // namespace settings
