/*
 * Draws the word-gloss model with one body widget per stage and keeps it current as the learner
 * types. setInput() computes a new model and compares it with the last: an equal one is dropped,
 * one with the same stage and column ids updates the widgets in place, and any other goes through
 * rebuild(). Columns measure themselves and report a change of size, after which the flow is
 * placed again. The view has no layout of its own, so placeFlow() has to run after changes of
 * size, content or scale. Measuring and painting repeat the same spacings and must stay in step.
 */
#include "Features/Study/WordGlossTypingView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/ViewHelpers.h"

namespace studyscreen {

using hqxthemekit::ThemeFontDesign;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::qs;

const QString kSpaceGlyph = QStringLiteral("\u2423");
const QString kCursorBar = QStringLiteral("|");

int advance(const QFont &font, const QString &text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

// Adds up run by run, the way drawRuns() advances, so that the measured and the painted width
// agree.
int runsWidth(const QFont &font, const std::vector<GlossRun> &runs) {
    int w = 0;
    for (const GlossRun &run : runs)
        w += advance(font, qs(run.text));
    return w;
}

// Draws runs from `x` on the line whose text box starts at `top`; returns the x after them.
int drawRuns(QPainter &p, const hqxthemekit::AppThemeDefinition &theme, const QFont &font,
             const std::vector<GlossRun> &runs, int x, int top) {
    const QFontMetrics fm(font);
    p.setFont(font);
    for (const GlossRun &run : runs) {
        const QString text = qs(run.text);
        const int w = fm.horizontalAdvance(text);
        if (run.background)
            p.fillRect(QRect(x, top, w, fm.height()), tokenColor(theme, *run.background));
        p.setPen(tokenColor(theme, run.color));
        // drawText() takes the baseline, so the ascent is added to the top of the text box.
        p.drawText(x, top + fm.ascent(), text);
        x += w;
    }
    return x;
}

// A line of the typed text over a rule, for the last stage.
class FruitLine : public hqxthemekit::ThemedWidget {
public:
    FruitLine(double fontSize, QWidget *parent) : ThemedWidget(parent), m_fontSize(fontSize) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Sets the fonts the size hint relies on. The base constructor could not do it: a virtual
        // call made there does not reach this class.
        themeChanged();
    }
    void set(std::vector<GlossRun> runs, bool cursorBar) {
        if (runs == m_runs && cursorBar == m_cursorBar)
            return;
        m_runs = std::move(runs);
        m_cursorBar = cursorBar;
        update();
    }
    QSize sizeHint() const override {
        const double k = uiScale();
        const int w = runsWidth(m_typed, m_runs) + (m_cursorBar ? advance(m_bar, kCursorBar) : 0);
        // The 16 is the left inset of 8 from paintEvent() and as much again on the right. Under
        // the text come 6 scaled pixels and the rule, whose 2 pixels do not scale.
        return {int(std::ceil(w + 16 * k)), QFontMetrics(m_typed).height() + int(6 * k) + 2};
    }

protected:
    void themeChanged() override {
        auto *c = context();
        m_typed =
            c->sz(m_fontSize, QFont::DemiBold, ThemeFontDesign::monospaced, ThemeFontRole::body);
        m_bar = c->sz(m_fontSize, QFont::Normal, ThemeFontDesign::monospaced, ThemeFontRole::body);
        updateGeometry();
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double k = uiScale();
        const int x = drawRuns(p, theme(), m_typed, m_runs, int(8 * k), 0);
        if (m_cursorBar) {
            p.setFont(m_bar);
            p.setPen(theme().color.textColor());
            p.drawText(x, QFontMetrics(m_bar).ascent(), kCursorBar);
        }
        p.fillRect(QRect(0, height() - 2, width(), 2), theme().color.textColor());
    }

private:
    double m_fontSize;
    std::vector<GlossRun> m_runs;
    bool m_cursorBar = false;
    QFont m_typed, m_bar;
};

// The row of the tree stage: its columns side by side over a rule.
class TreeRow : public hqxthemekit::ThemedWidget {
public:
    explicit TreeRow(QWidget *parent) : ThemedWidget(parent), m_row(new QHBoxLayout(this)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        themeChanged();
    }
    QHBoxLayout *row() const { return m_row; }

protected:
    void themeChanged() override {
        const double k = uiScale();
        m_row->setSpacing(qRound(26 * k));
        // The bottom margin keeps the columns clear of the rule drawn in paintEvent().
        m_row->setContentsMargins(qRound(12 * k), 0, qRound(12 * k), qRound(6 * k) + 2);
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 2, width(), 2), theme().color.textColor());
    }

private:
    QHBoxLayout *m_row;
};

} // namespace

QColor tokenColor(const hqxthemekit::AppThemeDefinition &theme, TokenColor c) {
    const auto &t = theme.color;
    QColor color;
    switch (c.token) {
    case Token::text:
        color = t.textColor();
        break;
    case Token::textSecondary:
        color = t.textSecondaryColor();
        break;
    case Token::accent:
        color = t.accentColor();
        break;
    case Token::positive:
        color = t.positiveColor();
        break;
    case Token::warning:
        color = t.warningColor();
        break;
    case Token::danger:
        color = t.dangerColor();
        break;
    case Token::surfaceAlt:
        color = t.surfaceAltColor();
        break;
    }
    // Multiplies the alpha instead of replacing it, so a theme colour that is already translucent
    // stays so: alpha 0.5 at opacity 0.22 becomes 0.11.
    color.setAlphaF(float(color.alphaF() * c.opacity));
    return color;
}

// ---- GlossColumnView

GlossColumnView::GlossColumnView(GlossColumn column, double fontSize, bool compact, QWidget *parent)
    : ThemedWidget(parent), m_column(std::move(column)), m_fontSize(fontSize), m_compact(compact) {
    setObjectName(qs(m_column.id));
    // Picks the fonts and measures, so a new column knows its size before a layout asks.
    themeChanged();
}

// Returns true only when the measured size changed, which tells the caller to lay out again; a
// mere change of colour costs a repaint.
bool GlossColumnView::setColumn(const GlossColumn &column) {
    if (column == m_column)
        return false;
    m_column = column;
    setObjectName(qs(m_column.id));
    const QSize before = m_size;
    measure();
    update();
    if (m_size == before)
        return false;
    updateGeometry();
    return true;
}

void GlossColumnView::themeChanged() {
    auto *c = context();
    m_badge = c->sz(11, QFont::DemiBold, std::nullopt, ThemeFontRole::body);
    m_meaning = c->sz(m_compact ? 12 : 13, QFont::Normal, std::nullopt, ThemeFontRole::body);
    m_word = c->sz(m_fontSize, QFont::DemiBold, ThemeFontDesign::monospaced, ThemeFontRole::body);
    m_glyph =
        c->sz(m_fontSize * 0.85, QFont::Bold, ThemeFontDesign::monospaced, ThemeFontRole::body);
    m_ipa = c->sz(m_compact ? 11 : 12, QFont::Normal, std::nullopt, ThemeFontRole::body);
    // Needs the fonts set above, and has to come before updateGeometry() so that layouts are told
    // of the new size and not the old one.
    measure();
    updateGeometry();
    update();
}

void GlossColumnView::measure() {
    const double k = uiScale();
    const GlossColumn &col = m_column;
    const int spacing = qRound((m_compact ? 3 : 4) * k);
    const int padH = m_compact ? qRound(4 * k) : 0;
    const int padV = m_compact ? qRound(2 * k) : 0;
    int w = 0, h = 0, rows = 0;
    // Stacks one line and widens the column if needed. A line that is on counts even when it holds
    // a blank, which keeps the words of neighbouring columns level.
    auto row = [&](int rw, int rh) {
        w = std::max(w, rw);
        h += rh;
        ++rows;
    };
    const QFontMetrics badge(m_badge), meaning(m_meaning), word(m_word), ipa(m_ipa);
    if (col.pos)
        row(badge.horizontalAdvance(qs(*col.pos)) + qRound(12 * k), badge.height() + qRound(2 * k));
    if (col.meaning)
        row(meaning.horizontalAdvance(qs(*col.meaning)), meaning.height());
    m_wordWidth = runsWidth(m_word, col.runs);
    const int bar = col.cursorBar ? word.horizontalAdvance(kCursorBar) : 0;
    // The 2 extra pixels are for the underline. They are reserved without one too, so the height
    // stays the same when the word becomes current.
    row(m_wordWidth + bar, word.height() + 2);
    if (col.ipa)
        row(ipa.horizontalAdvance(qs(*col.ipa)), ipa.height());
    // The room for the space glyph is kept whether or not the glyph shows, so words do not shift
    // as the cursor reaches the gap.
    const int sep = col.separator ? qRound((m_compact ? 16 : 22) * k) : 0;
    // The word line is added in each case, so rows is at least 1. At scale 1, not compact, with
    // badge and meaning on, 3 rows bring 2 spacings of 4, or 8 pixels.
    m_size = QSize(w + 2 * padH + sep, h + spacing * (rows - 1) + 2 * padV);
}

void GlossColumnView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const auto &th = theme();
    const double k = uiScale();
    const GlossColumn &col = m_column;
    // Has to equal the spacing in measure(), as do the padding and the gap width below: the lines
    // are placed by adding up the same heights from the top.
    const int spacing = qRound((m_compact ? 3 : 4) * k);
    const int padV = m_compact ? qRound(2 * k) : 0;
    const int sepW = col.separator ? qRound((m_compact ? 16 : 22) * k) : 0;
    // Leaves out the gap on the right, so that notes and word are centred on each other and not on
    // the gap.
    const QRect wordCol(0, 0, width() - sepW, height());
    const QFontMetrics badge(m_badge), meaning(m_meaning), word(m_word), ipa(m_ipa);

    if (col.currentBackground) {
        QPainterPath path;
        path.addRoundedRect(QRectF(wordCol), 6 * k, 6 * k);
        p.fillPath(path, tokenColor(th, {Token::accent, 0.08}));
    }

    auto centred = [&](const QFont &font, const QString &text, int top, const QColor &color) {
        p.setFont(font);
        p.setPen(color);
        const QFontMetrics fm(font);
        // center() rounds down, hence the + 1: in a width of 40 it gives 19, and a text 20 wide
        // starts at 19 - 10 + 1 = 10, with 10 left on either side.
        const int x = wordCol.center().x() - fm.horizontalAdvance(text) / 2 + 1;
        p.drawText(x, top + fm.ascent(), text);
    };

    int y = padV;
    if (col.pos) {
        const int h = badge.height() + qRound(2 * k);
        if (col.posShown) {
            const QString text = qs(*col.pos);
            const int w = badge.horizontalAdvance(text) + qRound(12 * k);
            // Drawn in by 0.6, half the pen width, so that the stroke stays within the height of
            // the line.
            const QRectF box(wordCol.center().x() - w / 2.0 + 0.6, y + 0.6, w - 1.2, h - 1.2);
            const QColor stroke =
                col.posHighlighted ? th.color.accentColor() : th.color.textSecondaryColor();
            p.setPen(QPen(stroke, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 4 * k, 4 * k);
            centred(m_badge, text, y + qRound(1 * k),
                    col.posHighlighted ? th.color.accentColor() : th.color.textColor());
        }
        // Moves on even when the badge is hidden, or the word would sit higher than its
        // neighbours.
        y += h + spacing;
    }
    if (col.meaning) {
        if (col.meaningShown)
            centred(m_meaning, qs(*col.meaning), y, th.color.textColor());
        y += meaning.height() + spacing;
    }
    const int wordTop = y;
    const int bar = col.cursorBar ? word.horizontalAdvance(kCursorBar) : 0;
    const int wordX = wordCol.center().x() - (m_wordWidth + bar) / 2 + 1;
    // Relies on m_wordWidth from the last measure(); the returned x is where the bar begins.
    const int after = drawRuns(p, th, m_word, col.runs, wordX, wordTop);
    if (col.cursorBar) {
        p.setFont(context()->sz(m_fontSize, QFont::Normal, ThemeFontDesign::monospaced,
                                ThemeFontRole::body));
        p.setPen(th.color.textColor());
        p.drawText(after, wordTop + word.ascent(), kCursorBar);
    }
    // Spans the letters without the cursor bar, in the 2 pixels kept under the text box.
    if (col.underline)
        p.fillRect(QRect(wordX, wordTop + word.height(), m_wordWidth, 2),
                   tokenColor(th, {Token::accent, *col.underline}));
    y += word.height() + 2 + spacing;
    if (col.ipa && col.ipaShown)
        centred(m_ipa, qs(*col.ipa), y, th.color.textSecondaryColor());

    if (col.separator && col.separatorWaiting) {
        // right() is the last pixel inside the word area, so + 1 starts the box at width() - sepW
        // and it ends at the widget's edge.
        const QRectF glyphBox(wordCol.right() + 1, wordTop, sepW, word.height());
        const QColor color = tokenColor(th, col.separatorColor);
        QPainterPath path;
        path.addRoundedRect(glyphBox, 5 * k, 5 * k);
        p.fillPath(path, tokenColor(th, {col.separatorColor, 0.2}));
        p.fillRect(QRectF(glyphBox.left(), glyphBox.bottom() - 2, glyphBox.width(), 2), color);
        p.setFont(m_glyph);
        p.setPen(color);
        p.drawText(glyphBox, Qt::AlignCenter, kSpaceGlyph);
    }
}

// ---- WordGlossTypingView

WordGlossTypingView::WordGlossTypingView(double fontSize, bool compact, QWidget *parent)
    : ThemedWidget(parent), m_fontSize(fontSize), m_compact(compact) {
    // There is no body until the first setInput(); the size hint is empty up to then.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QMargins WordGlossTypingView::flowPadding() const {
    const double k = uiScale();
    const int h = qRound((m_compact ? 12 : 18) * k);
    const int v = qRound((m_compact ? 10 : 14) * k);
    return {h, v, h, v};
}

// Gives the place of typing in this view's own coordinates. Without columns, as in the fruit stage
// or before the first input, the whole view stands in.
QRect WordGlossTypingView::typingRect() const {
    // Once the sentence is typed, the learner is at its end.
    const std::optional<std::size_t> at =
        m_model.typing ? m_model.typing
                       : (m_columns.empty() ? std::nullopt : std::optional(m_columns.size() - 1));
    if (at && *at < m_columns.size()) {
        const GlossColumnView *column = m_columns[*at];
        return QRect(column->mapTo(this, QPoint()), column->size());
    }
    return rect();
}

void WordGlossTypingView::setInput(const WordGlossInput &input) {
    WordGlossModel next = wordGlossModel(input);
    // The first input may equal a default model, as an empty sentence in the flow does; m_built
    // makes sure that a body is still created for it.
    if (m_built && next == m_model)
        return;
    // Has to be settled before the move below replaces the old model. The sizes are compared first
    // because this form of std::equal() does not know where the second range ends. A letter typed
    // in the flow keeps the ids; a word finished in the tree adds a column and leads to a rebuild.
    const bool sameShape =
        m_built && next.stage == m_model.stage && next.columns.size() == m_model.columns.size() &&
        std::equal(next.columns.begin(), next.columns.end(), m_model.columns.begin(),
                   [](const GlossColumn &a, const GlossColumn &b) { return a.id == b.id; });
    m_model = std::move(next);
    if (!sameShape) {
        rebuild();
        return;
    }
    if (m_model.stage == GlossStage::fruit) {
        // The cast holds because rebuild() made the body for this stage, and a change of stage has
        // already returned above.
        static_cast<FruitLine *>(m_body)->set(m_model.prefix, m_model.cursorBar);
        return;
    }
    bool resized = false;
    // setColumn() stands on the left of || so that it runs for each column; the other way round,
    // the first resized one would stop the updates.
    for (size_t i = 0; i < m_columns.size(); ++i)
        resized = m_columns[i]->setColumn(m_model.columns[i]) || resized;
    if (resized) {
        if (m_flow) {
            m_flow->invalidate();
            placeFlow();
        }
        updateGeometry();
    }
}

void WordGlossTypingView::rebuild() {
    m_built = true;
    // Takes the child columns and the layout with it, so m_flow and m_columns are emptied before
    // anything can use their old pointers.
    delete m_body;
    m_body = nullptr;
    m_flow = nullptr;
    m_columns.clear();
    const double k = uiScale();
    switch (m_model.stage) {
    case GlossStage::fruit: {
        auto *line = new FruitLine(m_fontSize, this);
        line->set(m_model.prefix, m_model.cursorBar);
        m_body = line;
        break;
    }
    case GlossStage::tree: {
        auto *row = new TreeRow(this);
        for (const GlossColumn &col : m_model.columns) {
            auto *view = new GlossColumnView(col, m_fontSize, m_compact, row);
            row->row()->addWidget(view, 0, Qt::AlignBottom);
            m_columns.push_back(view);
        }
        // Takes up the spare width, so the columns gather at the left.
        row->row()->addStretch(1);
        m_body = row;
        break;
    }
    case GlossStage::flow: {
        m_body = new QWidget(this);
        m_flow = new designsystem::FlowLayout(m_body, qRound(4 * k));
        for (const GlossColumn &col : m_model.columns) {
            auto *view = new GlossColumnView(col, m_fontSize, m_compact, m_body);
            m_flow->addWidget(view);
            m_columns.push_back(view);
        }
        break;
    }
    }
    // A column takes a new size of its own when the interface size changes, after this view
    // has placed them: place them again then.
    m_body->installEventFilter(this);
    // A child made after its parent became visible stays hidden until it is shown.
    m_body->show();
    placeFlow();
    updateGeometry();
    update();
}

bool WordGlossTypingView::eventFilter(QObject *watched, QEvent *event) {
    // The event is still passed on afterwards, so the body's own layout gets to handle it.
    if (watched == m_body && event->type() == QEvent::LayoutRequest) {
        placeFlow();
        updateGeometry();
    }
    return ThemedWidget::eventFilter(watched, event);
}

void WordGlossTypingView::placeFlow() {
    // A resize or a theme change can arrive before the first input.
    if (!m_body)
        return;
    const double k = uiScale();
    if (m_flow) {
        const QRect inner = rect().marginsRemoved(flowPadding());
        const QSize used = m_flow->sizeForWidth(inner.width());
        // The body takes no more than the width the flow reports and is centred in the rest: 400
        // used of 600 leaves 100 on either side.
        const int w = std::min(inner.width(), used.width());
        m_body->setGeometry(inner.left() + (inner.width() - w) / 2, inner.top(), w, used.height());
        return;
    }
    // The other stages start at the left edge and stop at 420 scaled pixels: at scale 1, a view
    // 800 wide gives 420 and one 300 wide gives 300.
    m_body->setGeometry(0, 0, std::min(width(), qRound(420 * k)), height());
}

// With no layout here and a size policy that does not announce it, a parent layout would not ask
// heightForWidth() without this override.
bool WordGlossTypingView::hasHeightForWidth() const {
    return true;
}

int WordGlossTypingView::heightForWidth(int width) const {
    if (!m_body)
        return 0;
    if (m_flow) {
        const QMargins pad = flowPadding();
        // Takes the padding off the width before wrapping and adds it to the height after. At
        // scale 1, not compact, a width of 400 wraps at 364 and 28 is added to the height.
        return m_flow->sizeForWidth(width - pad.left() - pad.right()).height() + pad.top() +
               pad.bottom();
    }
    return m_body->sizeHint().height();
}

QSize WordGlossTypingView::sizeHint() const {
    if (!m_body)
        return {0, 0};
    if (m_flow) {
        const QMargins pad = flowPadding();
        return m_flow->sizeHint().grownBy(pad);
    }
    // Applies the same 420 limit as placeFlow(); QWIDGETSIZE_MAX leaves the height free.
    return m_body->sizeHint().boundedTo(QSize(qRound(420 * uiScale()), QWIDGETSIZE_MAX));
}

QSize WordGlossTypingView::minimumSizeHint() const {
    if (m_flow)
        return m_flow->minimumSize().grownBy(flowPadding());
    // The zero width lets a parent squeeze the line, while its height is kept.
    return {0, m_body ? m_body->sizeHint().height() : 0};
}

void WordGlossTypingView::paintEvent(QPaintEvent *) {
    // The panel belongs to the flow; the other bodies paint a rule of their own.
    if (!m_flow)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = uiScale();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10 * k, 10 * k);
    p.fillPath(path, tokenColor(theme(), {Token::surfaceAlt, 0.75}));
}

void WordGlossTypingView::resizeEvent(QResizeEvent *event) {
    ThemedWidget::resizeEvent(event);
    placeFlow();
}

void WordGlossTypingView::themeChanged() {
    // The flow got its spacing at the scale of the last rebuild(), so it is set again; the
    // paddings read the scale at each use. Columns measure themselves in their own themeChanged(),
    // and the event filter places them again after that.
    if (m_flow)
        m_flow->setFlowSpacing(qRound(4 * uiScale()));
    placeFlow();
    updateGeometry();
    update();
}

} // namespace studyscreen
