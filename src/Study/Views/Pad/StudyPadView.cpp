#include "Study/Views/Pad/StudyPadView.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "DesignSystem/FittedScale.h"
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
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_column->addLayout(m_row, 1);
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
            new ThemeContextTracker(m_content, [column](ThemeContext *c) {
                column->setSpacing(qRound(12 * c->uiScale()));
            });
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
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;
    if (m_content) {
        // A quiz card narrower than the pad stands in the middle, between two spaces that share
        // what it leaves, so that its height follows the width it really has.
        const bool centred = qobject_cast<QuizCard *>(m_content) != nullptr;
        if (centred)
            m_row->addStretch(1);
        m_row->addWidget(m_content, centred ? 0 : 1);
        if (centred)
            m_row->addStretch(1);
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
    auto *page = new QWidget(this);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    if (m_parts.side)
        if (QWidget *side = m_parts.side(m_store, page))
            row->addWidget(side, 0, Qt::AlignVCenter);

    auto *typing = new QWidget(page);
    typing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(typing);
    column->setContentsMargins(0, 0, 0, 0);
    // The step's lengths follow its scale, which the room it is fitted into may change after.
    new ThemeContextTracker(page, [this, row, typing, column](ThemeContext *c) {
        const double k = c->uiScale();
        row->setSpacing(qRound(36 * k));
        typing->setMaximumWidth(qRound(m_style.lineWidth * k));
        column->setSpacing(qRound(12 * k));
        indentLines();
    });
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
    // A step that takes a new height (a badge above the row, a new size) keeps its row in view.
    content->installEventFilter(this);
    outer->addWidget(scroll, 1);
    if (style.showKeyboard) {
        m_keyboard = keyboardBuilder ? keyboardBuilder(this)
                                     : new KeyboardView(KeyboardView::letterRows(), this);
        if (m_keyboard) {
            m_keys = new QVBoxLayout;
            m_keys->setObjectName(QStringLiteral("keyboardRow"));
            m_keys->addWidget(m_keyboard, 0, Qt::AlignHCenter);
            outer->addLayout(m_keys);
        }
    }
    if (style.showFooter) {
        m_divider = new Divider(this);
        m_footer = new StudyFooter(store, this);
        outer->addWidget(m_divider);
        outer->addWidget(m_footer);
    }
    // Without a keyboard the step has the whole pad; with one, the gap above it.
    const bool keys = m_keys != nullptr;
    new ThemeContextTracker(content, [column, keys](ThemeContext *c) {
        const double s = c->uiScale();
        const int side = qRound(28 * s), edge = qRound(14 * s);
        column->setContentsMargins(side, edge, side, keys ? 0 : edge);
    });
    // A new step, new lines under the typed text, or a new interface size take their room.
    new ThemeContextTracker(this, [this](ThemeContext *) { queueFit(); });
    for (auto changed : {&study::StudyStore::phaseChanged, &study::StudyStore::displayChanged})
        connect(store, changed, this, &StudyPadView::queueFit);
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

bool StudyPadView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_scroll->widget() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &StudyPadView::revealTypedRow);
    return QWidget::eventFilter(watched, event);
}

void StudyPadView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fit();
    QTimer::singleShot(0, this, &StudyPadView::revealTypedRow);
}

void StudyPadView::queueFit() {
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitQueued = false;
            fit();
        },
        Qt::QueuedConnection);
}

int StudyPadView::stepHeight(int width) const {
    QWidget *content = m_scroll->widget();
    designsystem::FittedScale::invalidateLayouts(content);
    // As the scroll area sizes it: its height for the width, and never below its least size.
    const int h = content->heightForWidth(width);
    return std::max({h >= 0 ? h : content->sizeHint().height(), content->minimumSizeHint().height(),
                     content->minimumHeight()});
}

void StudyPadView::fit() {
    if (m_fitting || height() <= 0)
        return;
    const QScopedValueRollback busy(m_fitting, true);
    const double k = ThemeContext::of(this)->uiScale();
    const int footer = m_footer ? m_footer->sizeHint().height() + m_divider->height() : 0;
    const int room = height() - footer;
    const int width = this->width();
    // What an earlier step gave up, this one has again.
    const QList<QAbstractScrollArea *> scrolls = m_body->findChildren<QAbstractScrollArea *>();
    for (QAbstractScrollArea *area : scrolls)
        area->setMaximumHeight(QWIDGETSIZE_MAX);
    int keysAtScale = 0, keysLeast = 0;
    if (m_keyboard) {
        // Measured without taking the sizes: a keyboard drawn at another scale draws anew.
        keysAtScale = m_keyboard->sizeHintInRoom(0).height();
        keysLeast = m_keyboard->sizeHintInRoom(1).height();
    }
    // The keyboard with the gap above it and the padding below, which shrink with its keys.
    bool keyboard = m_keyboard != nullptr;
    const auto keysScale = [&](int keys) { return keysAtScale > 0 ? k * keys / keysAtScale : k; };
    const auto block = [&](int keys) {
        if (!keyboard)
            return 0;
        const double q = keysScale(keys);
        return keys + qRound(16 * q) + qRound(14 * q);
    };

    // The keys as large as the room the step leaves allows.
    const int step = stepHeight(width);
    int keys = keysAtScale;
    while (keys > keysLeast && step + block(keys) > room)
        --keys;
    if (step + block(keys) > room) {
        // A keyboard that lights no key in this step (a quiz, a rating) gives its room up.
        const auto kind = m_store ? stepKind(m_store->phase()) : std::nullopt;
        if (keyboard && !(kind && qwcore::isTyping(*kind)))
            keyboard = false;
        // A part of the step with a scroll of its own (a passage) gives up height, down to three
        // of its lines and by whole lines.
        int over = stepHeight(width) + block(keys) - room;
        for (QAbstractScrollArea *area : scrolls) {
            if (over <= 0 || !area->isVisibleTo(m_body))
                continue;
            const QWidget *text = area->viewport();
            if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget())
                text = scroll->widget();
            const int line = text->fontMetrics().lineSpacing();
            const int frame = area->frameWidth() * 2;
            const int now = area->sizeHint().height();
            const int least = std::min(now, 3 * line + frame);
            const int lines = std::max(0, (now - over - least) / std::max(1, line));
            const int height = std::min(now, least + lines * line);
            area->setMaximumHeight(height);
            over -= now - height;
        }
    }
    // A step that fits has the whole width: a scroll bar left from an earlier one would narrow
    // it, wrap its lines and make it taller than it is.
    m_scroll->setVerticalScrollBarPolicy(
        stepHeight(width) + block(keys) <= room ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (!m_keyboard)
        return;
    m_keyboard->setVisible(keyboard);
    m_keyboard->setRoom(keys == keysAtScale ? 0 : keys);
    const double q = keyboard ? keysScale(keys) : 0;
    m_keys->setContentsMargins(qRound(28 * k), qRound(16 * q), qRound(28 * k), qRound(14 * q));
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
    const int top = row->mapTo(m_scroll->widget(), target.topLeft()).y();
    const int room = m_scroll->viewport()->height();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    int value = bar->value();
    if (top + target.height() > value + room)
        value = top + target.height() - room;
    if (top < value)
        value = top;
    bar->setValue(value);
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
