/*
 * Provides the cards that ask the learner for a choice: a quiz with option buttons and a result
 * row, and a self-rating from 1 to 5. Clicks go to the store as events and the cards do not change
 * their own state on a click. The quiz card changes only when setQuiz is given a new view, which
 * it passes on to its buttons. Sizes in the tracker callbacks are multiplied by the UI scale.
 */
#include "Study/Views/Pad/StudyCards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace studyviews {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;
using Cmd = qwcore::ShortcutCmd::Type;

namespace {

// The border case shares the final return, which also covers a value outside the enumeration.
QColor outlineColor(const hqxthemekit::ThemeColorTokens &c, OutlineColor which) {
    switch (which) {
    case OutlineColor::positive:
        return c.positiveColor();
    case OutlineColor::danger:
        return c.dangerColor();
    case OutlineColor::border:
        break;
    }
    return c.borderColor();
}

using designsystem::qs;

} // namespace

// The button is built from child labels, and paintEvent draws only the face and outline behind
// them. It takes no focus, so a click leaves the keyboard focus where it was.
QuizOptionButton::QuizOptionButton(QWidget *parent)
    : QAbstractButton(parent), m_number(new QLabel(this)),
      m_en(new TokenLabel(20, QFont::DemiBold, tokenText, this)),
      m_vi(new TokenLabel(12, QFont::Normal, tokenTextSecondary, this)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_en->setWordWrap(true);
    m_vi->setWordWrap(true);
    m_number->setTextFormat(Qt::PlainText);
    // The labels cover much of the button; without this attribute they would be the target of
    // mouse events there instead of the button.
    for (QWidget *w : {static_cast<QWidget *>(m_number), static_cast<QWidget *>(m_en),
                       static_cast<QWidget *>(m_vi)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_number, 0, Qt::AlignVCenter);
    top->addWidget(m_en, 1, Qt::AlignVCenter);
    column->addLayout(top);
    column->addWidget(m_vi);
    new ThemeContextTracker(this, [this, column, top](ThemeContext *c) {
        const double k = c->uiScale();
        column->setContentsMargins(qRound(14 * k), qRound(14 * k), qRound(14 * k), qRound(14 * k));
        column->setSpacing(qRound(4 * k));
        top->setSpacing(qRound(10 * k));
        setMinimumHeight(qRound(58 * k));
        m_number->setFont(c->sz(12, QFont::DemiBold, hqxthemekit::ThemeFontDesign::monospaced,
                                hqxthemekit::ThemeFontRole::body));
        m_number->setStyleSheet(
            QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: %3px;"
                           " padding: %4px %5px; }")
                .arg(c->theme().color.textColor().name(), c->theme().color.borderColor().name())
                .arg(qRound(5 * k))
                .arg(qRound(2 * k))
                .arg(qRound(6 * k)));
        update();
    });
}

// Fills the button for both phases of a quiz. While option.en is empty, the large label shows the
// meaning and the small one stays hidden. Once the quiz is answered and the English is present,
// the large label switches to English and the meaning appears below it.
void QuizOptionButton::setOption(const qwcore::QuizOptionView &option,
                                 const qwcore::QuizView &quiz) {
    m_number->setText(QString::asprintf("%u", option.id));
    // The engine names the English of an option only once the quiz is answered; until then the
    // option is its Vietnamese meaning.
    const bool english = !option.en.empty();
    m_en->setText(qs(english ? option.en : option.vi));
    m_vi->setText(qs(option.vi));
    // Read as its number and what it says: the button's own text stays empty.
    setAccessibleName(m_number->text() + QStringLiteral(". ") + m_en->text());
    m_answered = quiz.chosen.has_value();
    // Both conditions are needed: without English the large label already shows the meaning, and
    // the small one would repeat it.
    m_vi->setVisible(m_answered && english);
    setCursor(m_answered ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_outline = quizOutline(quiz, option);
    update();
}

// An answered option stops reacting to the mouse but stays enabled, so it does not take on a
// disabled look.
bool QuizOptionButton::hitButton(const QPoint &pos) const {
    return !m_answered && QAbstractButton::hitButton(pos);
}

QSize QuizOptionButton::sizeHint() const {
    return layout()->sizeHint();
}

void QuizOptionButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ThemeContext *c = ThemeContext::of(this);
    const auto &colors = c->theme().color;
    const double radius = 10 * c->uiScale();
    const double w = m_outline.width;
    // A pen is centred on its path, so the face is drawn in by half the outline width to keep the
    // stroke inside the widget: a width of 2 moves each edge in by 1.
    const QRectF face = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setBrush(colors.surfaceColor());
    p.setPen(QPen(outlineColor(colors, m_outline.color), w));
    p.drawRoundedRect(face, radius, radius);
    designsystem::paintFocusRing(p, this, face, radius);
}

// The grid, result row and labels are set up first, because the setQuiz call at the end fills all
// of them.
QuizCard::QuizCard(study::StudyStore *store, const qwcore::QuizView &quiz, QWidget *parent)
    : QWidget(parent), m_store(store), m_prompt(new TokenLabel(17, QFont::Medium, tokenText, this)),
      m_grid(new QGridLayout), m_result(new QWidget(this)),
      m_resultIcon(new SymbolIcon(
          SymbolIcon::Symbol::checkmarkCircleFill, 24,
          [](const auto &c) { return c.positiveColor(); }, m_result)),
      m_resultText(new TokenLabel(16, QFont::Bold, tokenText, m_result)),
      m_continue(new PrimaryButton(qs(l10n::tr("Tiếp tục (Enter)")), m_result)) {
    m_prompt->setWordWrap(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_prompt);
    column->addLayout(m_grid);
    column->addWidget(m_result);
    auto *resultRow = new QHBoxLayout(m_result);
    resultRow->setContentsMargins(0, 0, 0, 0);
    resultRow->addWidget(m_resultIcon);
    resultRow->addWidget(m_resultText);
    resultRow->addStretch(1);
    resultRow->addWidget(m_continue);
    // Equal stretch shares the spare width evenly between the two columns of options.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnMinimumWidth(0, 10);
    m_grid->setColumnMinimumWidth(1, 10);
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (m_store)
            m_store->send(qwcore::InputEvent{});
    });
    new ThemeContextTracker(this, [this, column, resultRow](ThemeContext *c) {
        const double k = c->uiScale();
        column->setSpacing(qRound(14 * k));
        m_grid->setHorizontalSpacing(qRound(12 * k));
        m_grid->setVerticalSpacing(qRound(12 * k));
        resultRow->setSpacing(qRound(12 * k));
        setMaximumWidth(qRound(820 * k));
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setQuiz(quiz);
}

// The wrapped labels need a height that depends on the width, so the height is asked for at the
// preferred width, 820 at scale 1 and 1230 at 1.5.
QSize QuizCard::sizeHint() const {
    const int width = qRound(820 * ThemeContext::of(this)->uiScale());
    return {width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                 : QWidget::sizeHint().height()};
}

// Reads the row and column back from the layout instead of computing them; the button at index 3
// is in row 1, column 1.
std::pair<int, int> QuizCard::cellOf(int index) const {
    int row = 0, col = 0, span = 0, colSpan = 0;
    m_grid->getItemPosition(m_grid->indexOf(m_options.at(index)), &row, &col, &span, &colSpan);
    return {row, col};
}

// Reuses the buttons from one quiz to the next and adjusts only their number. The view is stored
// because the click handlers look up option ids in it later.
void QuizCard::setQuiz(const qwcore::QuizView &quiz) {
    m_quiz = quiz;
    m_prompt->setText(qs(quiz.prompt));
    while (m_options.size() > quiz.options.size()) {
        delete m_options.back();
        m_options.pop_back();
    }
    while (m_options.size() < quiz.options.size()) {
        const int index = static_cast<int>(m_options.size());
        auto *button = new QuizOptionButton(this);
        // The handler captures the position and not the id, so a reused button sends the id of the
        // quiz shown at the time of the click. The range check covers a position that the current
        // view no longer has.
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            if (m_store && index < static_cast<int>(m_quiz.options.size()))
                m_store->shortcut(
                    {Cmd::choose, static_cast<std::uint8_t>(m_quiz.options[index].id)});
        });
        // Fills two columns row by row: index 4 goes to row 2, column 0.
        m_grid->addWidget(button, index / 2, index % 2);
        m_options.push_back(button);
    }
    // This must follow the two loops above, which make the number of buttons equal to the number
    // of options.
    for (std::size_t i = 0; i < quiz.options.size(); ++i)
        m_options[i]->setOption(quiz.options[i], quiz);

    const QuizResult result = quizResult(quiz);
    // An unanswered quiz also takes the else branch below and gets the cross, but the row holding
    // it is hidden here.
    m_result->setVisible(result != QuizResult::unanswered);
    if (result == QuizResult::correct)
        m_resultIcon->setSymbol(SymbolIcon::Symbol::checkmarkCircleFill,
                                [](const auto &c) { return c.positiveColor(); });
    else
        m_resultIcon->setSymbol(SymbolIcon::Symbol::xmarkCircleFill,
                                [](const auto &c) { return c.dangerColor(); });
    m_resultText->setText(qs(quizResultText(result)));
}

// The phrase and the question sit above a row of five fixed buttons; only the phrase changes
// later, through setEn.
SelfRateCard::SelfRateCard(study::StudyStore *store, const std::string &en, QWidget *parent)
    : QWidget(parent), m_store(store),
      m_en(new TokenLabel(26, QFont::DemiBold, tokenText, this,
                          hqxthemekit::ThemeFontDesign::monospaced)) {
    auto *question = new TokenLabel(15, QFont::DemiBold, tokenAccent, this);
    question->setText(
        qs(l10n::tr("Tự chấm: bạn thuộc cụm này mức nào? (1 chưa biết · 5 thuộc lòng)")));
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignCenter);
    m_en->setAlignment(Qt::AlignCenter);
    m_en->setWordWrap(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_en);
    column->addWidget(question);
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    // This stretch and the one after the loop keep the buttons centred.
    row->addStretch(1);
    for (int n = 1; n <= 5; ++n) {
        auto *button = new QPushButton(QString::asprintf("%d", n), this);
        button->setFocusPolicy(Qt::NoFocus);
        hqxthemekit::sz(button, 16, QFont::DemiBold);
        // The number is captured by value, since n is gone by the time of a click. It is sent with
        // the same choose command that the quiz uses for its option ids.
        connect(button, &QPushButton::clicked, this, [this, n] {
            if (m_store)
                m_store->shortcut({Cmd::choose, static_cast<std::uint8_t>(n)});
        });
        row->addWidget(button);
        m_buttons.push_back(button);
    }
    row->addStretch(1);
    new ThemeContextTracker(this, [column, row](ThemeContext *c) {
        column->setSpacing(qRound(14 * c->uiScale()));
        row->setSpacing(qRound(10 * c->uiScale()));
    });
    setEn(en);
}

void SelfRateCard::setEn(const std::string &en) {
    m_en->setText(qs(en));
}

} // namespace studyviews
