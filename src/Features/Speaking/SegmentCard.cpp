/*
 * Shows one segment of the speaking screen and passes button clicks on to the SpeakingModel. The
 * constructor builds the widgets once; when the theme tracker calls back, `restyle` sets sizes,
 * fonts and colours and `refresh` then fills in texts, visibility and the microphone's look. That
 * order matters, because `refresh` computes with the `k_` and `colors_` that `restyle` stores.
 * Live levels take a shorter path, from the model's `levelsChanged` straight to the Waveform,
 * without redrawing the card. The card does not connect to the model's `changed`, so its owner has
 * to call `refresh` after one.
 */
#include "Features/Speaking/SegmentCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "DesignSystem/BigButton.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Views/NotMeasured.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"
#include "Platform/SystemIcons.h"

namespace speaking {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;
using kqspeaking::SpeechGrader::Mark;

namespace {

using designsystem::qs;

// The least height, in points, the picture is shown at.
constexpr double kLeastPicture = 60;

// Wrapping is turned off for the caption, the figures and the key help, which then ask for the
// width of their whole text.
QLabel *label(QWidget *parent, bool wrap = true) {
    auto *l = new QLabel(parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(wrap);
    return l;
}

// A round button drawn by its style sheet, with the keyboard's ring inside its circle; `onAccent`
// for one filled with the accent colour.
class RoundButton : public QToolButton {
public:
    RoundButton(bool onAccent, QWidget *parent) : QToolButton(parent), onAccent_(onAccent) {}

protected:
    // The style sheet's button is painted first so that the ring lies on top of it. Half the
    // height as radius gives a circle only because `restyle` makes both round buttons as wide as
    // they are high.
    void paintEvent(QPaintEvent *event) override {
        QToolButton::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        designsystem::paintFocusRing(p, this, QRectF(rect()), height() / 2.0, onAccent_);
    }

private:
    bool onAccent_;
};

} // namespace

// ---- Waveform

Waveform::Waveform(QWidget *parent) : QWidget(parent) {
    // The height is fixed by `setLook`; spare height in the card goes to the column's stretches
    // and not to the bars.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// At k = 1 a level of 0.5 gives 36 and a level of 1 gives 72, while 0.02 would give 1.44 and is
// raised to 4, so silence still shows a row of short marks. The widget is 76 high, which leaves 2
// above and below the tallest bar.
double Waveform::barHeight(double level, double k) {
    return k * std::max(level * 72.0, 4.0);
}

// `update` only schedules a repaint, so several levels arriving before the next paint cost a
// single one.
void Waveform::setLevels(const std::array<double, SpeakingModel::kLevels> &levels, bool active) {
    levels_ = levels;
    active_ = active;
    update();
}

// The height depends on the scale alone, so moving levels cause no new layout. The preferred width
// changes with `k` as well, hence `updateGeometry`.
void Waveform::setLook(double k, QColor accent, QColor idle) {
    k_ = k;
    accent_ = accent;
    idle_ = idle;
    setFixedHeight(qRound(76 * k_));
    updateGeometry();
    update();
}

// Bars of 5 with gaps of 3 between them: ten bars at scale 1 would ask for 50 + 27 = 77.
// `paintEvent` uses the same figures, so change both together.
QSize Waveform::sizeHint() const {
    const double n = double(levels_.size());
    return {qRound(k_ * (5 * n + 3 * (n - 1))), qRound(76 * k_)};
}

void Waveform::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A copy, so that the lower opacity of idle bars does not alter the stored `idle_`.
    QColor fill = active_ ? accent_ : idle_;
    if (!active_)
        fill.setAlphaF(0.35f);
    p.setBrush(fill);
    const double bar = 5 * k_;
    const double gap = 3 * k_;
    const double total = levels_.size() * bar + (levels_.size() - 1) * gap;
    // Half the spare width goes to each side. If the widget is narrower than the bars, x starts
    // below zero and both ends are cut equally.
    double x = (width() - total) / 2;
    for (double level : levels_) {
        const double h = barHeight(level, k_);
        // Each bar is centred on the middle line and grows both up and down.
        p.drawRoundedRect(QRectF(x, (height() - h) / 2, bar, h), bar / 2, bar / 2);
        x += bar + gap;
    }
}

// ---- Transcript

QString coloredTranscript(const kqspeaking::SpeechGrader::Result &result,
                          const hqxthemekit::ThemeColorTokens &colors) {
    // Builds one styled span per word; a result without words gives an empty string.
    QString html;
    for (std::size_t i = 0; i < result.words.size(); ++i) {
        const auto &word = result.words[i];
        // The space stands outside the spans, so an underline or a strike does not run on into the
        // gap between two words.
        if (i > 0)
            html += QLatin1Char(' ');
        QString style;
        switch (word.mark) {
        case Mark::ok:
            style = QStringLiteral("color:%1").arg(colors.positive);
            break;
        case Mark::wrong:
            style = QStringLiteral("color:%1;text-decoration:underline").arg(colors.warning);
            break;
        case Mark::missing:
            style = QStringLiteral("color:%1;text-decoration:line-through").arg(colors.danger);
            break;
        }
        // The text is escaped because the headline reads it as markup, where a "<" or "&" in a
        // word would be misread. Both values go into one `arg` call, so a "%1" inside a word is
        // not taken for a placeholder.
        html += QStringLiteral("<span style=\"%1\">%2</span>")
                    .arg(style, qs(word.text).toHtmlEscaped());
    }
    return html;
}

// ---- Card

SegmentCard::SegmentCard(SpeakingModel &model, QWidget *parent) : QWidget(parent), model_(model) {
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignHCenter);
    // This stretch and the one before the help line share the spare height: the content stays in
    // the middle and the help at the bottom.
    column->addStretch(1);

    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    headline_ = label(this);
    // Set explicitly so that Qt does not guess the format from the text. Whatever goes into this
    // label must therefore be escaped, a plain phrase included.
    headline_->setTextFormat(Qt::RichText);
    ipa_ = label(this);
    meaning_ = label(this);
    waveform_ = new Waveform(this);
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    // The lines fill the width and centre their text: as wide as the card, they wrap where it
    // does, and their height is the one the card is laid out for.
    for (QWidget *w : std::initializer_list<QWidget *>{headline_, ipa_, meaning_})
        column->addWidget(w);
    column->addWidget(waveform_);

    controls_ = new QHBoxLayout;
    listen_ = new RoundButton(false, this);
    listen_->setAutoRaise(true);
    listen_->setToolTip(l10n::qtr("Nghe mẫu (N)"));
    listen_->setAccessibleName(l10n::qtr("Nghe mẫu (N)"));
    connect(listen_, &QToolButton::clicked, this, [this] { model_.listen(); });
    mic_ = new RoundButton(true, this);
    mic_->setAutoRaise(true);
    connect(mic_, &QToolButton::clicked, this, [this] {
        // A click toggles the recording, while Space has to be held. The model's state decides, so
        // a recording begun with Space can also be ended here.
        if (model_.listening())
            model_.stop();
        else
            model_.start();
    });
    caption_ = label(this, false);
    micColumn_ = new QVBoxLayout;
    micColumn_->addWidget(mic_, 0, Qt::AlignHCenter);
    micColumn_->addWidget(caption_, 0, Qt::AlignHCenter);
    // An empty widget of the same size as the listen button. With 52 on both sides of it, the
    // microphone column stays in the middle of the row.
    balance_ = new QWidget(this);
    controls_->addStretch(1);
    controls_->addWidget(listen_);
    // The microphone over its caption, kept together in a taller row.
    controls_->addLayout(micColumn_);
    controls_->setAlignment(micColumn_, Qt::AlignVCenter);
    controls_->addWidget(balance_);
    controls_->addStretch(1);
    column->addLayout(controls_);

    // The message wraps inside its row: an aligned item would get the height of one line at the
    // column's width and cut the rest off.
    error_ = label(this);
    error_->setObjectName(QStringLiteral("errorLine"));
    // The message gets 100 of 102 parts of the width until it reaches the maximum set in
    // `restyle`; beyond that the two stretches share the rest and keep it centred.
    auto *errorRow = new QHBoxLayout;
    errorRow->addStretch(1);
    errorRow->addWidget(error_, 100);
    errorRow->addStretch(1);
    column->addLayout(errorRow);

    resultBlock_ = new QWidget(this);
    auto *block = new QVBoxLayout(resultBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    auto *stats = new QHBoxLayout;
    // `restyle` looks up the rows and cells of this block by object name. A name changed only here
    // would leave that layout without its scaled spacing.
    stats->setObjectName(QStringLiteral("stats"));
    stats->addStretch(1);
    for (std::size_t i = 0; i < 3; ++i) {
        // Label over value, as tall as the two: more room goes below them, not between.
        auto *cell = new QVBoxLayout;
        cell->setObjectName(QStringLiteral("statCell"));
        statLabels_[i] = label(resultBlock_, false);
        statValues_[i] = label(resultBlock_, false);
        for (QLabel *l : {statLabels_[i], statValues_[i]}) {
            l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            cell->addWidget(l);
        }
        cell->addStretch(1);
        stats->addLayout(cell);
    }
    stats->addStretch(1);
    block->addLayout(stats);
    heard_ = label(resultBlock_);
    block->addWidget(heard_);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("resultButtons"));
    again_ = new designsystem::BigButton(l10n::qtr("Đọc lại (R)"), false, resultBlock_);
    next_ = new designsystem::BigButton(l10n::qtr("Cụm tiếp (Enter)"), true, resultBlock_);
    connect(again_, &QAbstractButton::clicked, this, [this] { model_.readAgain(); });
    connect(next_, &QAbstractButton::clicked, this, [this] { model_.next(); });
    buttons->addStretch(1);
    buttons->addWidget(again_);
    buttons->addWidget(next_);
    buttons->addStretch(1);
    block->addLayout(buttons);
    // Read before the block is added, so it is the block's own index. `setResultBesideControls`
    // puts the block back there, which holds as long as no item above it is added to or taken from
    // the column later.
    resultIndex_ = column->count();
    column->addWidget(resultBlock_);

    column->addStretch(1);
    help_ = label(this, false);
    help_->setText(l10n::qtr(
        "Space giữ để nói · N nghe mẫu · R đọc lại · Enter cụm tiếp · F6 tới nút · Esc thoát"));
    column->addWidget(help_, 0, Qt::AlignHCenter);

    // This has to come after the widgets are made, since it reaches only existing children. Tab
    // and clicks then give none of them the focus; a focused button would react to Space, the key
    // that is held to record.
    for (QWidget *w : findChildren<QWidget *>())
        w->setFocusPolicy(Qt::NoFocus);
    connect(&model_, &SpeakingModel::levelsChanged, this,
            [this] { waveform_->setLevels(model_.levels(), model_.listening()); });
    // Both steps are needed on a theme change: the microphone's icon and ring, the picture's size
    // and the transcript's colours are set in `refresh`.
    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        restyle();
        refresh();
    });
}

// Applies the current theme. The figures are sizes at scale 1, multiplied by `k_` and rounded to
// whole pixels.
void SegmentCard::restyle() {
    const ThemeContext *c = ThemeContext::of(this);
    k_ = c->uiScale();
    colors_ = c->theme().color;
    const auto &colors = c->theme().color;
    // The cast relies on the constructor having installed a QVBoxLayout as the card's layout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setSpacing(qRound(20 * k_));
    column->setContentsMargins(QMargins(1, 1, 1, 1) * qRound(24 * k_));
    headline_->setFont(c->sz(44, QFont::Medium, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(headline_, colors.textColor());
    ipa_->setFont(c->sz(18, QFont::Normal, std::nullopt, ThemeFontRole::body));
    meaning_->setFont(c->sz(19, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(ipa_, colors.textSecondaryColor());
    designsystem::paintText(meaning_, colors.textSecondaryColor());
    waveform_->setLook(k_, colors.accentColor(), colors.textSecondaryColor());
    const int side = qRound(52 * k_);
    listen_->setFixedSize(side, side);
    listen_->setIconSize(QSize(qRound(22 * k_), qRound(22 * k_)));
    // The icon is a pixmap drawn in the text colour at the screen's pixel ratio, so it is made
    // anew for each theme or scale.
    listen_->setIcon(
        QIcon(platform::SystemIcons::pixmap(QStringLiteral("speaker.wave.2.fill"), qRound(22 * k_),
                                            colors.textColor(), devicePixelRatioF())));
    // A radius of half the side turns the square into a circle: 52 at scale 1 gives 26.
    listen_->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:1px solid %2;"
                                          "border-radius:%3px;}")
                               .arg(colors.surfaceAlt, colors.border)
                               .arg(side / 2));
    // Must match the listen button's size, or the microphone moves off centre.
    balance_->setFixedSize(side, side);
    controls_->setSpacing(qRound(28 * k_));
    micColumn_->setSpacing(qRound(8 * k_));
    const int mic = qRound(84 * k_);
    mic_->setFixedSize(mic, mic);
    mic_->setIconSize(QSize(qRound(32 * k_), qRound(32 * k_)));
    caption_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(caption_, colors.textSecondaryColor());
    error_->setFont(c->sz(14, QFont::Normal, std::nullopt, ThemeFontRole::body));
    error_->setMaximumWidth(qRound(700 * k_));
    designsystem::paintText(error_, colors.warningColor());
    if (auto *stats = resultBlock_->findChild<QHBoxLayout *>(QStringLiteral("stats")))
        stats->setSpacing(qRound(36 * k_));
    for (auto *cell : resultBlock_->findChildren<QVBoxLayout *>(QStringLiteral("statCell")))
        cell->setSpacing(qRound(4 * k_));
    // The block's rows stand as apart as the card's own.
    resultBlock_->layout()->setSpacing(qRound(20 * k_));
    if (auto *buttons = resultBlock_->findChild<QHBoxLayout *>(QStringLiteral("resultButtons")))
        buttons->setSpacing(qRound(14 * k_));
    for (QLabel *l : statLabels_) {
        l->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
        designsystem::paintText(l, colors.textSecondaryColor());
    }
    for (QLabel *l : statValues_) {
        l->setFont(c->sz(24, QFont::Bold, std::nullopt, ThemeFontRole::title));
        designsystem::paintText(l, colors.textColor());
    }
    heard_->setFont(c->sz(15, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(heard_, colors.textSecondaryColor());
    help_->setFont(c->sz(12, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(help_, colors.textSecondaryColor());
}

// An unchanged height returns early, which saves fetching and scaling the picture again. Whether
// the picture still fits is decided in `refresh`.
void SegmentCard::setPictureRoom(int height) {
    if (height == pictureRoom_)
        return;
    pictureRoom_ = height;
    refresh();
}

// Moves the block between the column and the controls row. The early return matters: without it, a
// repeated call would insert the block where it already is.
void SegmentCard::setResultBesideControls(bool beside) {
    if (beside == resultBeside_)
        return;
    resultBeside_ = beside;
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (beside) {
        // Removing a widget from a layout neither deletes nor hides it, so the block keeps its
        // contents and its visibility.
        column->removeWidget(resultBlock_);
        // In the balance's place, before the row's closing space.
        controls_->insertWidget(controls_->count() - 1, resultBlock_);
    } else {
        controls_->removeWidget(resultBlock_);
        column->insertWidget(resultIndex_, resultBlock_);
    }
    // A hidden widget takes no room in the row, so the result block stands directly beside the
    // microphone.
    balance_->setVisible(!beside);
}

// Redraws everything that depends on the model. Without a current segment the card keeps what it
// showed last.
void SegmentCard::refresh() {
    const kqtyping::Seg *seg = model_.current();
    if (!seg)
        return;
    const auto &result = model_.result();
    const bool listening = model_.listening();
    const bool grading = model_.grading();

    // With no image source set, the image is null and the picture is hidden.
    QImage image = images_ ? images_(*seg) : QImage();
    // At scale 1 the frame is 220 × 190 at most. With a room of 100 it is 220 × 100, and a square
    // picture becomes 100 × 100; with a room of 50 it falls below the least height of 60 and the
    // picture is left out.
    const QSize frame(qRound(220 * k_), std::min(qRound(190 * k_), pictureRoom_));
    const bool picture = !image.isNull() && frame.height() >= qRound(kLeastPicture * k_);
    picture_->setVisible(picture);
    if (picture)
        picture_->setPixmap(
            QPixmap::fromImage(image.scaled(frame, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    // The transcript replaces the phrase while there is a result. Reading again clears the result,
    // which brings the plain phrase back.
    headline_->setText(result ? coloredTranscript(*result, colors_) : qs(seg->en).toHtmlEscaped());
    ipa_->setVisible(seg->ipa.has_value());
    if (seg->ipa)
        ipa_->setText(l10n::qtr("/%@/", {*seg->ipa}));
    meaning_->setVisible(seg->vi.has_value());
    if (seg->vi)
        meaning_->setText(qs(*seg->vi));
    waveform_->setLevels(model_.levels(), listening);

    const QString speakText =
        listening ? l10n::qtr("Đang nghe… thả Space để chấm") : l10n::qtr("Giữ Space để nói");
    mic_->setAccessibleName(speakText);
    // The circle turns grey while a reading is being graded.
    const QColor circle = grading ? QColor(colors_.textSecondary) : QColor(colors_.accent);
    const int mic = qRound(84 * k_);
    const QColor ring = listening ? QColor(colors_.accent) : QColor(Qt::transparent);
    QColor ringColor = ring;
    ringColor.setAlphaF(listening ? 0.35f : 0.0f);
    // While listening, the border is 6 points wide in the accent colour at 35% opacity; otherwise
    // its width is 0. `HexArgb` is needed because the default `name` leaves out the alpha.
    mic_->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:%2px solid %3;"
                                       "border-radius:%4px;}")
                            .arg(circle.name())
                            .arg(listening ? qRound(6 * k_) : 0)
                            .arg(ringColor.name(QColor::HexArgb))
                            .arg(mic / 2));
    mic_->setIcon(QIcon(platform::SystemIcons::pixmap(
        listening ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill"), qRound(32 * k_),
        QColor(colors_.onAccent), devicePixelRatioF())));
    // Listening is tested before grading, so it wins if both are set.
    caption_->setText(listening ? l10n::qtr("Đang nghe… thả Space để chấm")
                      : grading ? l10n::qtr("Đang chấm…")
                                : l10n::qtr("Giữ Space để nói"));

    error_->setVisible(model_.error().has_value());
    if (const auto &e = model_.error())
        error_->setText(QStringLiteral("⚠ ") + qs(*e));

    resultBlock_->setVisible(result.has_value());
    // The texts are written only when there is a result; until then the hidden block keeps the old
    // ones.
    if (result) {
        statLabels_[0]->setText(l10n::qtr("Đúng"));
        statValues_[0]->setText(QString::number(result->score) + QLatin1Char('%'));
        statLabels_[1]->setText(l10n::qtr("Tốc độ"));
        // The grader measures no speed (0) in a reading of 0.3 s or less, or of nothing heard.
        const bool measured = result->wpm > 0;
        statValues_[1]->setText(measured ? l10n::qtr("%lld từ/phút", {result->wpm})
                                         : QString::fromUtf8(appviews::kNotMeasured));
        // Called in both cases, because the same label shows measured and unmeasured speeds in
        // turn.
        appviews::readNotMeasured(statValues_[1], !measured);
        statLabels_[2]->setText(l10n::qtr("Ngắt quá 0,6 s"));
        statValues_[2]->setText(QString::number(result->pauses));
        heard_->setText(l10n::qtr("Máy nghe được: “%@”",
                                  {model_.heard().empty() ? std::string("…") : model_.heard()}));
        // On the last segment the same button ends the unit, so its text says so.
        next_->setText(model_.isLast() ? l10n::qtr("Xong unit (Enter)")
                                       : l10n::qtr("Cụm tiếp (Enter)"));
    }
}

} // namespace speaking
