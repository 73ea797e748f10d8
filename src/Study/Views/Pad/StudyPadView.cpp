#include "Study/Views/Pad/StudyPadView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Study/Views/Pad/BilingualRows.h"
#include "Study/Views/Pad/StudyCards.h"
#include "Study/Views/Pad/StudyFooter.h"
#include "Study/Views/Pad/StudyKeyMap.h"
#include "Study/Views/Pad/TypedLine.h"

namespace studyviews {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;
using qwcore::StepKind;

namespace {

using designsystem::qs;

// A one-point line in the theme's border colour.
class Divider : public hqxthemekit::ThemedWidget {
public:
    explicit Divider(QWidget *parent) : ThemedWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAutoFillBackground(true);
        themeChanged();
    }

protected:
    void themeChanged() override {
        QPalette p = palette();
        p.setColor(QPalette::Window, theme().color.borderColor());
        setPalette(p);
    }
};

} // namespace

StepBody::StepBody(study::StudyStore *store, StudyPadStyle style, StudyPadParts parts,
                   QWidget *parent)
    : QWidget(parent), m_store(store), m_style(style), m_parts(std::move(parts)),
      m_column(new QVBoxLayout(this)), m_badge(new WarningCapsule(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_badge, 0, Qt::AlignHCenter);
    new ThemeContextTracker(
        this, [this](ThemeContext *c) { m_column->setSpacing(qRound(14 * c->uiScale())); });
    connect(store, &study::StudyStore::phaseChanged, this, &StepBody::sync);
    connect(store, &study::StudyStore::displayChanged, this, &StepBody::syncLines);
    rebuild();
    sync();
}

QString StepBody::badgeText() const {
    return m_badge->isHidden() ? QString() : m_badge->text();
}

QString StepBody::ipaText() const {
    return m_ipa && !m_ipa->isHidden() ? m_ipa->text() : QString();
}

QString StepBody::promptText() const {
    return m_prompt && !m_prompt->isHidden() ? m_prompt->text() : QString();
}

void StepBody::sync() {
    const qwcore::PhaseState &phase = m_store->phase();
    const auto badge = headerBadge(phase);
    m_badge->setVisible(badge.has_value());
    if (badge)
        m_badge->setText(qs(*badge));

    const auto kind = stepKind(phase);
    if (kind != m_kind || phase.quiz.has_value() != m_hadQuiz) {
        rebuild();
        return;
    }
    if (auto *quiz = qobject_cast<QuizCard *>(m_content); quiz && phase.quiz)
        quiz->setQuiz(*phase.quiz);
    if (auto *rate = qobject_cast<SelfRateCard *>(m_content))
        rate->setEn(phase.en);
    syncLines();
}

void StepBody::rebuild() {
    const qwcore::PhaseState &phase = m_store->phase();
    delete m_content;
    m_content = nullptr;
    m_kind = stepKind(phase);
    m_hadQuiz = phase.quiz.has_value();
    if (m_kind) {
        switch (*m_kind) {
        case StepKind::listen:
            m_content = buildListen();
            break;
        case StepKind::typeEn:
        case StepKind::typeVi:
            m_content = buildTyping();
            break;
        case StepKind::typeBilingual: {
            m_content = new QWidget(this);
            auto *column = new QVBoxLayout(m_content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(qRound(12 * ThemeContext::of(this)->uiScale()));
            column->addWidget(new BilingualRows(m_store, m_style.fontSize, m_content), 0,
                              Qt::AlignHCenter);
            if (m_parts.detail)
                if (QWidget *detail = m_parts.detail(m_store, m_content))
                    column->addWidget(detail, 0, Qt::AlignLeft);
            break;
        }
        case StepKind::quiz:
            if (phase.quiz)
                m_content = new QuizCard(m_store, *phase.quiz, this);
            break;
        case StepKind::selfRate:
            m_content = new SelfRateCard(m_store, phase.en, this);
            break;
        }
    }
    if (m_content) {
        // The body is centred: a quiz card narrower than the pad stands in the middle.
        m_column->addWidget(
            m_content, 1, qobject_cast<QuizCard *>(m_content) ? Qt::AlignHCenter : Qt::Alignment());
        m_content->show();
    }
    syncLines();
}

QWidget *StepBody::buildListen() {
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *ear = new SymbolIcon(SymbolIcon::Symbol::ear, 40, tokenAccent, page);
    auto *text = new TokenLabel(15, QFont::Normal, tokenTextSecondary, page);
    text->setText(qs(l10n::tr("Nghe cụm, rồi bấm Space để gõ")));
    auto *start = new PrimaryButton(qs(l10n::tr("Bắt đầu gõ")), page);
    connect(start, &QPushButton::clicked, this, [this] {
        if (m_store)
            m_store->send(qwcore::InputEvent{});
    });
    column->addWidget(ear, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(start, 0, Qt::AlignHCenter);
    new ThemeContextTracker(
        page, [column](ThemeContext *c) { column->setSpacing(qRound(12 * c->uiScale())); });
    return page;
}

QWidget *StepBody::buildTyping() {
    const double k = ThemeContext::of(this)->uiScale();
    auto *page = new QWidget(this);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(36 * k));
    if (m_parts.side)
        if (QWidget *side = m_parts.side(m_store, page))
            row->addWidget(side, 0, Qt::AlignVCenter);

    auto *typing = new QWidget(page);
    typing->setMaximumWidth(qRound(m_style.lineWidth * k));
    typing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(typing);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(12 * k));
    QWidget *typedRow = m_parts.typedRow ? m_parts.typedRow(m_store, typing) : nullptr;
    if (!typedRow)
        typedRow = new TypedLine(m_store, m_style.fontSize, typing);
    column->addWidget(typedRow);
    m_typedRow = typedRow;
    // A host's row may change the line it holds from item to item.
    if (!qobject_cast<CellLineView *>(typedRow))
        typedRow->installEventFilter(this);
    m_ipa = new TokenLabel(17, QFont::Normal, tokenTextSecondary, typing);
    m_prompt = new TokenLabel(16, QFont::Normal, tokenTextSecondary, typing);
    for (TokenLabel *label : {m_ipa.data(), m_prompt.data()}) {
        label->setWordWrap(true);
        column->addWidget(label);
    }
    indentLines();
    if (m_parts.detail)
        if (QWidget *detail = m_parts.detail(m_store, typing))
            column->addWidget(detail);
    row->addWidget(typing, 1, Qt::AlignVCenter);
    return page;
}

// The lines under the typed text start where its first cell does: a typed line, alone or held
// by the host's row, keeps room for its shake on each side.
void StepBody::indentLines() {
    if (!m_ipa || !m_prompt)
        return;
    const auto *line = qobject_cast<const CellLineView *>(m_typedRow.data());
    if (!line && m_typedRow)
        line = m_typedRow->findChild<const CellLineView *>(QString(), Qt::FindDirectChildrenOnly);
    const int indent = line ? qRound(10 * ThemeContext::of(this)->uiScale()) : 0;
    for (TokenLabel *label : {m_ipa.data(), m_prompt.data()})
        label->setContentsMargins(indent, 0, 0, 0);
}

bool StepBody::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_typedRow &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved))
        indentLines();
    return QWidget::eventFilter(watched, event);
}

void StepBody::syncLines() {
    if (!m_ipa || !m_prompt)
        return;
    const auto ipa = ipaLine(m_style, m_store->phase(), m_store->display());
    m_ipa->setVisible(ipa.has_value());
    m_ipa->setText(ipa ? qs(*ipa) : QString());
    const auto prompt = promptLine(m_store->phase(), m_store->display());
    m_prompt->setVisible(prompt.has_value());
    if (prompt) {
        m_prompt->setText(qs(prompt->text));
        m_prompt->setFontSize(prompt->fontSize);
    }
}

StudyPadView::StudyPadView(study::StudyStore *store, StudyPadStyle style, StudyPadParts parts,
                           QWidget *parent)
    : QWidget(parent), m_store(store), m_style(style) {
    setFocusPolicy(Qt::StrongFocus);
    // Where the keys go, as a screen reader announces it on focus.
    setAccessibleName(qs(l10n::tr("Vùng gõ")));
    // The engine composes Vietnamese from the plain keys.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // At a large interface size in a small window the step is taller than the room above the
    // keyboard: it scrolls there, and the keyboard stays whole under it.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("padScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll = scroll;
    auto *content = new QWidget;
    // Placed first, so that what is built in it reads the pad's look.
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->addStretch(1);
    auto keyboardBuilder = parts.keyboard;
    m_body = new StepBody(store, style, std::move(parts), content);
    column->addWidget(m_body);
    column->addStretch(1);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    QVBoxLayout *keys = nullptr;
    if (style.showKeyboard) {
        m_keyboard = keyboardBuilder ? keyboardBuilder(this)
                                     : new KeyboardView(KeyboardView::letterRows(), this);
        if (m_keyboard) {
            keys = new QVBoxLayout;
            keys->addWidget(m_keyboard, 0, Qt::AlignHCenter);
            outer->addLayout(keys);
        }
    }
    if (style.showFooter) {
        m_divider = new Divider(this);
        m_footer = new StudyFooter(store, this);
        outer->addWidget(m_divider);
        outer->addWidget(m_footer);
    }
    new ThemeContextTracker(this, [this, column, keys](ThemeContext *c) {
        const double k = c->uiScale();
        const int side = qRound(28 * k), edge = qRound(14 * k);
        // Without a keyboard the step has the whole pad; with one, the gap above it.
        column->setContentsMargins(side, edge, side, keys ? 0 : edge);
        if (keys)
            keys->setContentsMargins(side, qRound(16 * k), side, edge);
        fitKeyboard();
    });
    // A new step starts with its typed row in view, and the part being typed stays in view.
    for (auto changed : {&study::StudyStore::phaseChanged, &study::StudyStore::typingChanged})
        connect(store, changed, this,
                [this] { QTimer::singleShot(0, this, &StudyPadView::revealTypedRow); });

    if (m_keyboard) {
        connect(store, &study::StudyStore::typingChanged, this, &StudyPadView::syncKeyboard);
        connect(store, &study::StudyStore::phaseChanged, this, &StudyPadView::syncKeyboard);
        connect(store, &study::StudyStore::displayChanged, this, &StudyPadView::syncKeyboard);
        syncKeyboard();
    }
    connect(store, &study::StudyStore::focusTargetChanged, this, [this] {
        if (m_store && m_store->focusTarget() != qwcore::FocusTarget::none)
            setFocus(Qt::OtherFocusReason);
    });
}

void StudyPadView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitKeyboard();
    QTimer::singleShot(0, this, &StudyPadView::revealTypedRow);
}

void StudyPadView::fitKeyboard() {
    if (!m_keyboard)
        return;
    const int footer = m_footer ? m_footer->sizeHint().height() + 1 : 0;
    m_keyboard->setRoom(qRound((height() - footer) * kKeyboardShare));
}

void StudyPadView::revealTypedRow() {
    QWidget *row = m_body->typedRow();
    if (!row || !row->isVisible() || !m_scroll->widget())
        return;
    // A row taller than the room (a long sentence with its notes at a large size) keeps the part
    // being typed in view; a row may say where that is as its cursor rectangle.
    QRect target = row->rect();
    if (row->height() > m_scroll->viewport()->height()) {
        const QRect cursor = row->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (cursor.isValid())
            target = cursor;
    }
    const QPoint centre = row->mapTo(m_scroll->widget(), target.center());
    m_scroll->ensureVisible(centre.x(), centre.y(), target.width() / 2, target.height() / 2);
}

void StudyPadView::syncKeyboard() {
    if (m_store && m_keyboard)
        m_keyboard->setNextKey(
            highlightedKey(m_store->display(), m_store->phase(), m_store->typing()));
}

std::optional<qwcore::InputEvent> StudyPadView::map(const QKeyEvent &event) const {
    if (!m_store)
        return std::nullopt;
    const qwcore::PhaseState &phase = m_store->phase();
    return StudyKeyMap::event(KeyPress::from(event), stepKind(phase), quizAnswered(phase));
}

bool StudyPadView::event(QEvent *event) {
    // Claim the study keys before the window's shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride &&
        map(*static_cast<QKeyEvent *>(event)).has_value()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void StudyPadView::keyPressEvent(QKeyEvent *event) {
    const auto input = map(*event);
    if (!input) {
        event->ignore();
        return;
    }
    event->accept();
    const bool exit = input->type == qwcore::InputEvent::Type::shortcut &&
                      input->shortcut.type == qwcore::ShortcutCmd::Type::exit;
    if (exit && m_exitAction) {
        m_exitAction();
        return;
    }
    m_store->send(*input);
}

void StudyPadView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

} // namespace studyviews
