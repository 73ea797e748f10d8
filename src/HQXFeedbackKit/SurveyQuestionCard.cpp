/*
 * Builds the input widgets for one question once, in the constructor, and restyles and refills
 * them each time apply receives a model. Taps and edits go out through the answered signal and
 * change nothing here; the owner stores the answer and calls apply again with the new model. The
 * widgets and the model's options, stars or scores are paired by index, so both must come from the
 * same question in the same order. The painted frame uses the appearance kept from the last apply.
 */
#include "HQXFeedbackKit/SurveyQuestionCard.h"

#include "HQXFeedbackKit/FeedbackTexts.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace hqxfeedbackkit {

// The parameter has been moved into question_ by the time the body runs, so everything below must
// read the member. The look and most texts are left to apply, which has to run before the card is
// shown properly.
SurveyQuestionCard::SurveyQuestionCard(SurveyQuestion question, QWidget *parent)
    : QWidget(parent), question_(std::move(question)), column_(new QVBoxLayout(this)),
      prompt_(new FeedbackText(this)), asterisk_(new FeedbackText(this)) {
    setObjectName(QStringLiteral("QuestionCard_") + question_.id);
    // The required mark right after the prompt; the free room after both.
    auto *promptRow = new QHBoxLayout;
    // The prompt row has to stay the first item of column_, because apply fetches it as item 0
    // with an unchecked cast to QHBoxLayout.
    prompt_->setWholeLineHint(true);
    promptRow->addWidget(prompt_);
    promptRow->addWidget(asterisk_, 0, Qt::AlignTop);
    promptRow->addStretch(1);
    asterisk_->setWrap(false);
    asterisk_->setText(QStringLiteral("*"));
    column_->addLayout(promptRow);

    // Each connection copies this lambda, and with it the id, so the handlers stay valid after the
    // constructor has returned.
    const QString id = question_.id;
    auto emitAnswer = [this, id](const SurveyAnswerValue &value) { emit answered(id, value); };
    switch (question_.type) {
    case SurveyQuestionType::singleChoice:
    case SurveyQuestionType::multipleChoice:
        // A question without an options list yields no rows. The rows go straight into column_, so
        // their gap is the column's own spacing.
        for (const auto &option : question_.options.value_or(std::vector<SurveyOption>{})) {
            auto *row = new FeedbackButton(this);
            row->setObjectName(QStringLiteral("Option_") + option.id);
            const QString optionId = option.id;
            // The ticked ids are rebuilt from the last applied model, since the card holds no
            // answer of its own. With a and c ticked, a tap on b reports a, b, c, and a tap on c
            // reports just a. Single choice leaves the map empty because tapOption ignores earlier
            // answers for it.
            connect(row, &QAbstractButton::clicked, this, [this, optionId, emitAnswer] {
                SurveyAnswers current;
                if (model_.type == SurveyQuestionType::multipleChoice) {
                    QStringList ids;
                    for (const auto &o : model_.options)
                        if (o.selected)
                            ids << o.id;
                    current.emplace(question_.id, SurveyAnswerValue::choices(ids));
                }
                emitAnswer(tapOption(question_, current, optionId));
            });
            buttons_.push_back(row);
            column_->addWidget(row);
        }
        break;
    case SurveyQuestionType::rating: {
        auto *row = new QHBoxLayout;
        // An empty range gives a row with no stars. The back() call below is reached only inside
        // the loop, where at least one value exists. For 1 to 5 the fourth star is named "4/5".
        const std::vector<std::int64_t> values = starValues(question_);
        for (std::int64_t n : values) {
            auto *star = new FeedbackButton(this);
            star->setObjectName(QStringLiteral("Star%1").arg(n));
            // Read as the value it gives out of the highest.
            star->setAccessibleName(QStringLiteral("%1/%2").arg(n).arg(values.back()));
            connect(star, &QAbstractButton::clicked, this,
                    [n, emitAnswer] { emitAnswer(SurveyAnswerValue::number(n)); });
            buttons_.push_back(star);
            row->addWidget(star);
        }
        ratingLabel_ = new FeedbackText(this);
        ratingLabel_->setWrap(false);
        row->addWidget(ratingLabel_);
        row->addStretch(1);
        // This row must directly follow the prompt row, since apply reads its layout as item 1 of
        // column_.
        column_->addLayout(row);
        break;
    }
    case SurveyQuestionType::nps: {
        auto *box = new QVBoxLayout;
        grid_ = new QGridLayout;
        // Eleven cells are always created, so the index in buttons_ equals the score; apply relies
        // on that.
        for (int n = 0; n <= 10; ++n) {
            auto *cell = new FeedbackButton(this);
            cell->setObjectName(QStringLiteral("Score%1").arg(n));
            // An explicit minimum replaces the button's own minimum hint in the layout. Together
            // with the equal column stretches it lets all the cells narrow evenly instead of
            // forcing the card wider.
            cell->setMinimumWidth(10);
            cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(cell, &QAbstractButton::clicked, this,
                    [n, emitAnswer] { emitAnswer(SurveyAnswerValue::number(n)); });
            buttons_.push_back(cell);
            grid_->addWidget(cell, 0, n);
            grid_->setColumnStretch(n, 1);
        }
        auto *ends = new QHBoxLayout;
        npsLow_ = new FeedbackText(this);
        npsHigh_ = new FeedbackText(this);
        npsLow_->setWrap(false);
        npsHigh_->setWrap(false);
        ends->addWidget(npsLow_);
        ends->addStretch(1);
        ends->addWidget(npsHigh_);
        box->addLayout(grid_);
        box->addLayout(ends);
        // Like the star row, this box must be item 1 of column_ for apply's cast to hold.
        column_->addLayout(box);
        break;
    }
    case SurveyQuestionType::text:
        editor_ = new FeedbackTextEditor(this);
        editor_->editor()->setObjectName(QStringLiteral("AnswerEditor"));
        connect(editor_->editor(), &QPlainTextEdit::textChanged, this, [this, emitAnswer] {
            const QString text = editor_->editor()->toPlainText();
            // Reports only a real difference from the applied text, so a change signal that leaves
            // the text equal does not produce an answer.
            if (text != model_.text)
                emitAnswer(SurveyAnswerValue::text(text));
        });
        column_->addWidget(editor_);
        break;
    }
}

// The model must be of the same question type as the constructor saw: the switch below uses
// widgets that were created for that type alone. It can be called repeatedly, as it creates no
// widgets.
void SurveyQuestionCard::apply(const QuestionCardModel &model, const FeedbackAppearance &app) {
    // Both copies outlive the call: the tap and edit handlers read model_, and paintEvent reads
    // app_.
    model_ = model;
    app_ = app;
    const int pad = app.px(16);
    column_->setContentsMargins(pad, pad, pad, pad);
    column_->setSpacing(app.px(12));
    static_cast<QHBoxLayout *>(column_->itemAt(0)->layout())->setSpacing(app.px(6));
    prompt_->setLook(app.font(15, QFont::DemiBold), app.text);
    prompt_->setText(model.prompt);
    asterisk_->setLook(app.font(15, QFont::Bold), app.danger);
    asterisk_->setVisible(model.required);

    switch (model.type) {
    case SurveyQuestionType::singleChoice:
    case SurveyQuestionType::multipleChoice:
        // Stops at the shorter list, so a model with fewer options leaves the remaining rows as
        // they were.
        for (std::size_t i = 0; i < buttons_.size() && i < model.options.size(); ++i) {
            const auto &option = model.options[i];
            ButtonLook look;
            look.fill =
                option.selected ? withAlpha(app.accent, 0.12) : withAlpha(app.surfaceAlt, 0.5);
            look.stroke = option.selected ? app.accent : app.border;
            look.foreground = app.text;
            look.iconColor = option.selected ? app.accent : app.textSecondary;
            look.radius = app.controlRadius;
            look.padding = QMargins(app.px(10), app.px(10), app.px(10), app.px(10));
            look.font = app.font(14, option.selected ? QFont::DemiBold : QFont::Normal);
            look.icon = option.icon;
            look.iconSide = app.px(16);
            look.spacing = app.px(10);
            look.leading = true;
            buttons_[i]->setText(option.label);
            buttons_[i]->setLook(look);
            buttons_[i]->setProperty("selected", option.selected);
        }
        break;
    case SurveyQuestionType::rating: {
        static_cast<QHBoxLayout *>(column_->itemAt(1)->layout())->setSpacing(app.px(10));
        for (std::size_t i = 0; i < buttons_.size() && i < model.stars.size(); ++i) {
            ButtonLook look;
            const bool filled = model.stars[i].filled;
            look.foreground = filled ? app.warning : withAlpha(app.textSecondary, 0.55);
            look.icon = filled ? QStringLiteral("star.fill") : QStringLiteral("star");
            look.iconSide = app.px(24);
            buttons_[i]->setLook(look);
            buttons_[i]->setProperty("filled", filled);
        }
        ratingLabel_->setLook(app.font(13, QFont::DemiBold), app.textSecondary);
        ratingLabel_->setText(model.ratingLabel.value_or(QString()));
        ratingLabel_->setVisible(model.ratingLabel.has_value());
        break;
    }
    case SurveyQuestionType::nps:
        static_cast<QVBoxLayout *>(column_->itemAt(1)->layout())->setSpacing(app.px(6));
        grid_->setHorizontalSpacing(app.px(4));
        grid_->setVerticalSpacing(app.px(4));
        // Indexes buttons_ without a size check, counting on the eleven cells made by the
        // constructor.
        for (int n = 0; n <= 10; ++n) {
            // Presence is tested apart from the value, so a score of 0 highlights the first cell
            // while no score highlights none.
            const bool selected = model.score && *model.score == n;
            ButtonLook look;
            look.fill = selected ? app.accent : app.surfaceAlt;
            look.foreground = selected ? app.onAccent : app.text;
            look.radius = 6;
            look.padding = QMargins(0, app.px(8), 0, app.px(8));
            look.font = app.font(12, selected ? QFont::Bold : QFont::Medium);
            buttons_[n]->setText(hostText("%lld", {n}));
            buttons_[n]->setLook(look);
            buttons_[n]->setProperty("selected", selected);
        }
        npsLow_->setLook(app.font(11, QFont::Normal), app.textSecondary);
        npsHigh_->setLook(app.font(11, QFont::Normal), app.textSecondary);
        npsLow_->setText(model.npsLow);
        npsHigh_->setText(model.npsHigh);
        break;
    case SurveyQuestionType::text:
        editor_->setFieldLook(withAlpha(app.surfaceAlt, 0.6), app.border, app.controlRadius,
                              app.px(10), app.px(86), app.px(140), app.font(14, QFont::Normal),
                              app.text, app.textSecondary);
        // The prompt is a separate widget, so the editor is given its text as a name for assistive
        // tools.
        editor_->editor()->setAccessibleName(model.prompt);
        // While the user types, the model usually brings back the text already in the editor.
        // Writing it again would move the cursor to the start and clear the undo history, hence
        // the comparison. When the text does differ, signals are blocked so that the write is not
        // reported as a user's answer.
        if (editor_->editor()->toPlainText() != model.text) {
            const QSignalBlocker block(editor_->editor());
            editor_->editor()->setPlainText(model.text);
        }
        break;
    }
    // The frame is drawn by the card itself, so a changed surface or border colour needs its own
    // repaint.
    update();
}

void SurveyQuestionCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the one-pixel border inside the widget: at width 200 the path
    // runs from 0.5 to 199.5, and the pen covers 0 to 1 and 199 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), app_.cardRadius,
                        app_.cardRadius);
    p.fillPath(path, app_.surface);
    p.setPen(QPen(app_.border, 1));
    p.drawPath(path);
}

} // namespace hqxfeedbackkit
