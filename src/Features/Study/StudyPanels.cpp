/*
 * Builds the parts of the study screen around the typed answer: the picture or rule card with its
 * listen buttons, the typed row, and the context, speaker and example below. Each panel listens to
 * the store and, in sync(), works out what the current item needs, replacing child widgets only
 * when that differs from what is shown. Feedback takes a path of its own: changed counters start
 * animations, whose ticks move the gloss view through a graphics effect. The LessonContent pointer
 * is dereferenced without a check, so it must be non-null.
 */
#include "Features/Study/StudyPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "DesignSystem/ThemeFX.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Study/LessonContent.h"
#include "Features/Study/WordGlossTypingView.h"
#include "Localization/Localization.h"
#include "Study/Views/Pad/StudyLabels.h"
#include "Study/Views/Pad/TypedLine.h"

namespace studyscreen {

using apptypes::Skill;
using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeContextTracker;
using hqxthemekit::ThemeFontDesign;
using studyviews::TokenLabel;

namespace {

constexpr int kShakeMs = 320;
// Also the end value of the pop animation, whose current value is therefore the elapsed time in
// milliseconds.
constexpr int kPopMs = 400;

using designsystem::qs;

QPushButton *listenButton(const QString &title, QWidget *parent) {
    auto *button = new QPushButton(title, parent);
    // A click must not move the keyboard focus away from the typing.
    button->setFocusPolicy(Qt::NoFocus);
    new ThemeContextTracker(button, [button](ThemeContext *c) {
        button->setFont(c->sz(13, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
        // The symbol in the colour of the button's own label: the button keeps the system's look.
        designsystem::setLeadingIcon(button, QStringLiteral("speaker.wave.2"),
                                     qRound(14 * c->uiScale()),
                                     button->palette().color(QPalette::ButtonText));
    });
    return button;
}

// The item's picture in a rounded frame, or the dashed empty frame with "Ảnh".
class PictureFrame : public hqxthemekit::ThemedWidget {
public:
    // A null image is valid and selects the dashed empty frame. The theme hook is called by hand
    // since the base constructor cannot reach this override, and it is what gives the frame its
    // size.
    PictureFrame(QImage image, QWidget *parent) : ThemedWidget(parent), m_image(std::move(image)) {
        themeChanged();
    }

protected:
    void themeChanged() override {
        const double k = uiScale();
        setFixedSize(qRound(240 * k), qRound(180 * k));
        update();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double k = uiScale();
        const auto &c = theme().color;
        QPainterPath frame;
        frame.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10 * k, 10 * k);
        if (!m_image.isNull()) {
            p.save();
            p.setClipPath(frame);
            // Scales the picture to cover the frame and centres it, so the overflow is clipped. A
            // 400 by 200 image in a 240 by 180 frame becomes 360 by 180 and is drawn from x = -60.
            const QSizeF filled =
                QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF((width() - filled.width()) / 2, (height() - filled.height()) / 2,
                               filled.width(), filled.height()),
                        m_image);
            // Ends the clip before the border is stroked; otherwise the outer half of the line
            // would be cut off.
            p.restore();
            p.strokePath(frame, QPen(c.borderColor(), std::max(1.0, theme().border.width)));
            return;
        }
        p.fillPath(frame, tokenColor(theme(), {Token::surfaceAlt, 0.75}));
        QPen dashed(c.borderColor(), 1.5);
        // Qt counts dashes in pen widths, so dividing by 1.5 yields dashes of 6 pixels and gaps of
        // 4.
        dashed.setDashPattern({6 / 1.5, 4 / 1.5});
        p.strokePath(frame, dashed);
        p.setFont(context()->sz(13, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
        p.setPen(c.textSecondaryColor());
        p.drawText(rect(), Qt::AlignCenter, qs(l10n::tr("Ảnh")));
    }

private:
    QImage m_image;
};

// A vertical scroll area as high as its content, up to a limit.
class FitScrollArea : public QScrollArea {
public:
    FitScrollArea(double maxHeight, QWidget *parent) : QScrollArea(parent), m_max(maxHeight) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Without this flag the layout would not ask for heightForWidth(), and the area could not
        // follow the wrapping of its text.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Two pixels are taken off the width before measuring and added to the height afterwards.
        // With a limit of 170 at scale 1, content of 100 gives 102, while content of 300 gives 170
        // and scrolls.
        const int content = widget() ? widget()->heightForWidth(std::max(1, w - 2)) : 0;
        const double k = ThemeContext::of(this)->uiScale();
        return std::min(content + 2, qRound(m_max * k));
    }
    QSize sizeHint() const override {
        const int w = QScrollArea::sizeHint().width();
        // The height is worked out for the current width where there is one, because the wrapping
        // depends on it.
        return {w, heightForWidth(width() > 0 ? width() : w)};
    }
    // A zero minimum lets a tight layout shrink the area below its content; the rest is reached by
    // scrolling.
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    double m_max;
};

// `text` wrapped at word boundaries into at most `lines` lines of `width`, the last one elided.
QString elideLines(const QString &text, const QFont &font, int width, int lines) {
    const QFontMetrics fm(font);
    QStringList out;
    // Turns every run of whitespace, line breaks included, into one space, so that a break point
    // is a single character.
    QString rest = text.simplified();
    while (!rest.isEmpty() && int(out.size()) < lines) {
        // The last permitted line takes all that is left and is elided if too long; a rest that
        // already fits passes through elidedText() unchanged.
        if (int(out.size()) == lines - 1 || fm.horizontalAdvance(rest) <= width) {
            out << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Steps back from the end, one space at a time, until the front part fits. With room for
        // "alpha beta", the text "alpha beta gamma" goes from cut 16 to cut 10, the second space.
        // When no space is left the search gives -1, which ends the loop.
        int cut = int(rest.size());
        while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > width)
            cut = int(rest.lastIndexOf(QLatin1Char(' '), cut - 1));
        if (cut <= 0) { // one word wider than the line
            out << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << rest.left(cut);
        // Skips the space at the cut, so the next line does not begin with it.
        rest = rest.mid(cut + 1);
    }
    return out.join(QLatin1Char('\n'));
}

// The rule card of a grammar item.
class RuleCard : public hqxthemekit::ThemedWidget {
public:
    RuleCard(const kqcontent::GrammarExercise &ex, QWidget *parent) : ThemedWidget(parent) {
        auto *column = new QVBoxLayout(this);
        auto add = [&](const std::string &text, double size, QFont::Weight weight,
                       studyviews::TokenFn color, int maxLines,
                       std::optional<ThemeFontDesign> design = std::nullopt) {
            auto *label = new TokenLabel(size, weight, std::move(color), this, design);
            // The label's own text is overwritten with a shortened copy, so the full text and the
            // line limit are stored on it as properties. Each theme change then cuts from the full
            // text again.
            label->setProperty("fullText", qs(text));
            label->setProperty("maxLines", maxLines);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            column->addWidget(label);
            return label;
        };
        add(l10n::tr("Ngữ pháp"), 12, QFont::Normal, studyviews::tokenTextSecondary, 1);
        add(ex.ruleName, 15, QFont::Bold, studyviews::tokenText, 2);
        add(ex.formula, 14, QFont::Medium, studyviews::tokenAccent, 1, ThemeFontDesign::monospaced);
        add(ex.explanation, 12, QFont::Normal, studyviews::tokenTextSecondary, 3);
        column->addStretch(1);
        // Cutting belongs in the theme callback because both the room and the fonts depend on the
        // theme and its scale.
        new ThemeContextTracker(this, [this, column](ThemeContext *c) {
            const double k = c->uiScale();
            column->setSpacing(qRound(6 * k));
            const int pad = qRound(14 * k);
            column->setContentsMargins(pad, pad, pad, pad);
            setFixedSize(qRound(240 * k), qRound(180 * k));
            // A line limit: each text keeps at most its lines, the last one elided.
            const int width = qRound((240 - 28) * k);
            for (auto *label : findChildren<QLabel *>()) {
                const int lines = label->property("maxLines").toInt();
                const QString text =
                    elideLines(label->property("fullText").toString(), label->font(), width, lines);
                label->setText(text);
                // elideLines() joins its lines with newlines, so their count plus one is the
                // number of lines. An empty text still keeps the height of one line.
                label->setFixedHeight(QFontMetrics(label->font()).lineSpacing() *
                                      int(text.count(QLatin1Char('\n')) + 1));
            }
        });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double k = uiScale();
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), 10 * k, 10 * k);
        p.fillPath(card, theme().color.surfaceColor());
        p.strokePath(card, QPen(theme().color.borderColor(), 1.4));
    }
};

} // namespace

// ---- StudySide

StudySide::StudySide(study::StudyStore *store, Skill skill, std::shared_ptr<LessonContent> content,
                     QWidget *parent)
    : QWidget(parent), m_store(store), m_skill(skill), m_content(std::move(content)),
      m_en(listenButton(QStringLiteral("EN"), this)),
      m_vi(listenButton(QStringLiteral("VI"), this)),
      m_slow(listenButton(QString::fromStdString(l10n::tr("Nghe chậm")), this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_en);
    buttons->addWidget(m_slow);
    buttons->addWidget(m_vi);
    buttons->addStretch(1);
    column->addLayout(buttons);
    new ThemeContextTracker(this, [column, buttons](ThemeContext *c) {
        column->setSpacing(qRound(10 * c->uiScale()));
        buttons->setSpacing(qRound(10 * c->uiScale()));
    });
    connect(m_en, &QPushButton::clicked, this, [this] {
        if (m_store)
            m_store->shortcut({qwcore::ShortcutCmd::Type::listen, 0});
    });
    // The item is read at the moment of the click, so the button speaks whichever item is current.
    connect(m_slow, &QPushButton::clicked, this, [this] {
        if (m_store)
            m_content->sayEnglishSlowly(m_store->phase().itemRef, m_store->phase().en);
    });
    connect(m_vi, &QPushButton::clicked, this, [this] {
        if (m_store)
            m_content->sayVi(m_store->phase().vi);
    });
    connect(store, &study::StudyStore::phaseChanged, this, &StudySide::sync);
    connect(store, &study::StudyStore::displayChanged, this, &StudySide::sync);
    sync();
}

void StudySide::sync() {
    if (!m_store)
        return;
    const qwcore::PhaseState &phase = m_store->phase();
    const qwcore::DisplayState &display = m_store->display();
    // The skill, the display state and the learner's preference must all allow a picture. The
    // image is looked up only then.
    const bool wantsPicture = (m_skill == Skill::vocab || m_skill == Skill::writing) &&
                              display.showImage && m_content->prefs().showImage;
    const bool hasPicture = wantsPicture && !m_content->image(phase.itemRef).isNull();
    const kqcontent::GrammarExercise *exercise =
        m_skill == Skill::grammar ? m_content->grammar(phase.itemRef) : nullptr;
    m_visual = sideVisual(m_skill, display, m_content->prefs(), hasPicture, phase.stage,
                          exercise != nullptr);
    // Signals also arrive while the item stays the same. The view is rebuilt only when the kind of
    // visual or the item has changed, which avoids needless flicker and work.
    if (m_shown != m_visual || m_shownRef != phase.itemRef) {
        delete m_visualView;
        m_visualView = nullptr;
        switch (m_visual) {
        case SideVisual::none:
            break;
        case SideVisual::picture:
            m_visualView = new PictureFrame(m_content->image(phase.itemRef), this);
            break;
        case SideVisual::emptyFrame:
            m_visualView = new PictureFrame(QImage(), this);
            break;
        case SideVisual::ruleCard:
            // sideVisual() is told whether an exercise exists and must not answer ruleCard without
            // one, since the pointer is dereferenced here.
            m_visualView = new RuleCard(*exercise, this);
            break;
        }
        if (m_visualView)
            static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_visualView, 0,
                                                               Qt::AlignHCenter);
        m_shown = m_visual;
        m_shownRef = phase.itemRef;
    }
    // Outside the check above, because the display flags can change the buttons while the visual
    // stays the same.
    const ListenButtons buttons = listenButtons(display, phase.vi);
    m_en->setVisible(buttons.en);
    m_slow->setVisible(buttons.slow);
    m_vi->setVisible(buttons.vi);
}

// ---- MotionEffect

void MotionEffect::setMotion(double offsetX, double scale) {
    if (offsetX == m_offsetX && scale == m_scale)
        return;
    m_offsetX = offsetX;
    m_scale = scale;
    // Tells the view that the effect's area may differ, so that both the old and the new place are
    // repainted.
    updateBoundingRect();
    update();
}

QRectF MotionEffect::boundingRectFor(const QRectF &rect) const {
    // Room for the largest pop and shake.
    const double dx = rect.width() * 0.1 + 40;
    const double dy = rect.height() * 0.1;
    return rect.adjusted(-dx, -dy, dx, dy);
}

void MotionEffect::draw(QPainter *painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    // Painter transforms apply in reverse order: the centre moves to the origin, the pixmap is
    // scaled there, then it is moved back with the shift added. The scaling thus stays centred and
    // does not enlarge the shake.
    painter->translate(source.center() + QPointF(m_offsetX, 0));
    painter->scale(m_scale, m_scale);
    painter->translate(-source.center());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

// ---- StudyTypedRow

StudyTypedRow::StudyTypedRow(study::StudyStore *store, Skill skill,
                             std::shared_ptr<LessonContent> content, double fontSize, bool compact,
                             QWidget *parent)
    : QWidget(parent), m_store(store), m_skill(skill), m_content(std::move(content)),
      m_fontSize(fontSize), m_compact(compact), m_feedback(store->feedback()) {
    // m_feedback was filled from the store in the initialiser list, so feedback given before this
    // row existed starts no animation.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(store, &study::StudyStore::typingChanged, this, &StudyTypedRow::sync);
    connect(store, &study::StudyStore::phaseChanged, this, &StudyTypedRow::sync);
    connect(store, &study::StudyStore::displayChanged, this, &StudyTypedRow::sync);
    connect(store, &study::StudyStore::feedbackChanged, this, &StudyTypedRow::onFeedback);

    m_shake.setStartValue(0.0);
    m_shake.setEndValue(1.0);
    m_shake.setDuration(kShakeMs);
    connect(&m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (!m_gloss)
            return;
        const auto fx = designsystem::ThemeFX::of(m_gloss->theme().id.toStdString());
        const double t = v.toDouble();
        // Progress is held at 1 at most, and the theme is read on every tick, so a theme changed
        // during a shake takes effect at once.
        m_shakeOffset =
            designsystem::ShakeEffect{fx.shake * m_gloss->uiScale(), fx.stepped, t >= 1 ? 1.0 : t}
                .offset();
        applyMotion();
    });
    connect(&m_shake, &QAbstractAnimation::finished, this, [this] {
        // Sets the exact resting value; applyMotion() can then remove the effect if no pop is
        // still running.
        m_shakeOffset = 0;
        applyMotion();
    });
    m_pop.setStartValue(0.0);
    m_pop.setEndValue(double(kPopMs));
    m_pop.setDuration(kPopMs);
    connect(&m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (!m_gloss)
            return;
        const double peak = designsystem::ThemeFX::of(m_gloss->theme().id.toStdString()).pop;
        m_popScale = studyviews::popScaleAt(v.toDouble(), peak);
        applyMotion();
    });
    connect(&m_pop, &QAbstractAnimation::finished, this, [this] {
        m_popScale = 1;
        applyMotion();
    });
    sync();
}

QVariant StudyTypedRow::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query != Qt::ImCursorRectangle)
        return QWidget::inputMethodQuery(query);
    // Input methods place their candidate window by this rectangle. The gloss view reports it in
    // its own coordinates, so it is mapped to this widget; the plain line falls back to the whole
    // row.
    if (m_gloss && m_gloss->isVisible()) {
        const QRect typing = m_gloss->typingRect();
        return QRect(m_gloss->mapTo(this, typing.topLeft()), typing.size());
    }
    return rect();
}

void StudyTypedRow::sync() {
    if (!m_store)
        return;
    const qwcore::PhaseState &phase = m_store->phase();
    const qwcore::TypingDelta &typing = m_store->typing();
    // A static empty list, so that the reference below has something to refer to when the item has
    // no gloss mode.
    static const std::vector<kqcontent::WordGloss> none;
    const std::vector<kqcontent::WordGloss> &glosses =
        glossMode(m_skill, phase) ? m_content->glosses(phase.itemRef) : none;
    const bool gloss = useGlossView(m_skill, phase, typing.cells, glosses);
    // After this step exactly one of the two views exists. Both are null on the first call, so one
    // branch builds its view, and later calls change views only when the mode flips.
    if (gloss && !m_gloss) {
        delete m_plain;
        m_plain = nullptr;
        m_gloss = new WordGlossTypingView(m_fontSize, m_compact, this);
        layout()->addWidget(m_gloss);
    } else if (!gloss && !m_plain) {
        delete m_gloss;
        // Animations may still be running when the gloss view goes; their ticks check this pointer
        // and return.
        m_gloss = nullptr;
        m_plain = new studyviews::TypedLine(m_store, m_fontSize, this);
        layout()->addWidget(m_plain);
    }
    // The plain line was given the store itself and needs no input from here.
    if (!m_gloss)
        return;
    WordGlossInput in;
    in.cells = typing.cells;
    in.cursor = int(typing.cursor);
    in.done = typing.done;
    in.glosses = glosses;
    // Stage 0 is shown as mastery 1; other stages pass unchanged.
    in.mastery = phase.stage == 0 ? 1 : phase.stage;
    in.display = m_store->display();
    in.showPOS = true;
    in.showIPA = m_content->prefs().showIPA;
    in.showWordMeaning = in.display.showMeaning;
    if (m_skill == Skill::grammar)
        if (const auto *ex = m_content->grammar(phase.itemRef))
            in.grammarFocus = ex->grammarFocus;
    in.compact = m_compact;
    m_gloss->setInput(in);
}

// A nonce matters only by being different from the last one seen: a shake nonce going from 3 to 4
// starts a shake, while an unchanged pop nonce leaves the pop alone.
void StudyTypedRow::onFeedback() {
    const study::StudyFeedback now = m_store->feedback();
    const bool shake = now.shakeNonce != m_feedback.shakeNonce;
    const bool pop = now.popNonce != m_feedback.popNonce;
    // Stored before the early return, so that feedback skipped under the plain line or reduced
    // motion is not played later.
    m_feedback = now;
    // The plain line runs its own motion.
    if (!m_gloss || ThemeContext::of(this)->reduceMotion())
        return;
    if (shake) {
        // start() does nothing on a running animation, so stopping first makes a second mistake
        // shake from the beginning.
        m_shake.stop();
        m_shake.start();
    }
    if (pop) {
        m_pop.stop();
        m_pop.start();
    }
}

void StudyTypedRow::applyMotion() {
    if (!m_gloss)
        return;
    // The offset can pass through 0 in the middle of a shake, so neutral values alone do not prove
    // that the motion is over.
    const bool still = m_shakeOffset == 0 && m_popScale == 1 && !shaking() && !popping();
    auto *effect = qobject_cast<MotionEffect *>(m_gloss->graphicsEffect());
    if (still) {
        // Removing the effect also deletes it, and the view paints directly again instead of
        // through a pixmap.
        if (effect)
            m_gloss->setGraphicsEffect(nullptr);
        return;
    }
    // Made on the first tick that needs it and then owned by the view. Shake and pop share this
    // one effect, so both values are always passed together.
    if (!effect) {
        effect = new MotionEffect(m_gloss);
        m_gloss->setGraphicsEffect(effect);
    }
    effect->setMotion(m_shakeOffset, m_popScale);
}

// ---- StudyDetail

QSize StudyDetail::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    // The context reads as a paragraph, not a column of words.
    if (m_context)
        hint.setWidth(std::max(hint.width(), qRound(600 * ThemeContext::of(this)->uiScale())));
    return hint;
}

StudyDetail::StudyDetail(study::StudyStore *store, Skill skill,
                         std::shared_ptr<LessonContent> content, QWidget *parent)
    : QWidget(parent), m_store(store), m_skill(skill), m_content(std::move(content)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(store, &study::StudyStore::phaseChanged, this, &StudyDetail::sync);
    connect(store, &study::StudyStore::displayChanged, this, &StudyDetail::sync);
    sync();
}

void StudyDetail::sync() {
    if (!m_store)
        return;
    const qwcore::PhaseState &phase = m_store->phase();
    const kqtyping::Seg *seg = m_content->segment(phase.itemRef);
    auto context = contextCard(m_skill, seg);
    auto speaker = speakerLine(m_skill, seg);
    auto example = exampleLines(m_skill, m_store->display(), m_content->vocab(phase.itemRef));
    // Rebuilding throws away the scroll position and any selected text, so it happens only when
    // one of the three parts differs. m_built forces the first build, even when all parts are
    // empty and would compare equal.
    if (m_built && context == m_context && speaker == m_speaker && example == m_example)
        return;
    m_built = true;
    m_context = std::move(context);
    m_speaker = std::move(speaker);
    m_example = std::move(example);

    // Deleting the body takes its cards, labels and theme trackers with it, so no part has to be
    // updated in place.
    delete m_body;
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_context) {
        auto *card = new hqxthemekit::ThemedCard(12, false, m_body);
        auto *inner = new QVBoxLayout(card);
        auto *heading = new TokenLabel(12, QFont::DemiBold, studyviews::tokenTextSecondary, card);
        heading->setText(qs(m_context->heading));
        // Made without a parent because setWidget() below takes ownership.
        auto *text = new TokenLabel(15, QFont::Normal, studyviews::tokenText);
        text->setText(qs(m_context->text));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Must follow the interaction flags: making text selectable by mouse also gives a QLabel
        // click focus, which would take the keys away from the typing.
        text->setFocusPolicy(Qt::NoFocus);
        auto *scroll = new FitScrollArea(170, card);
        scroll->setWidget(text);
        // Gives the label the viewport's width, so the text wraps to it instead of running past
        // the edge.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->viewport()->setAutoFillBackground(false);
        // Must come after setWidget(), which turns background filling on; with it off, the card's
        // surface shows through.
        text->setAutoFillBackground(false);
        inner->addWidget(heading);
        inner->addWidget(scroll);
        new ThemeContextTracker(
            card, [inner](ThemeContext *c) { inner->setSpacing(qRound(6 * c->uiScale())); });
        column->addWidget(card);
    }
    if (m_speaker) {
        auto *line = new TokenLabel(13, QFont::Normal, studyviews::tokenTextSecondary, m_body);
        line->setText(qs(*m_speaker));
        column->addWidget(line);
    }
    if (m_example) {
        auto *example = new QWidget(m_body);
        auto *lines = new QVBoxLayout(example);
        auto *en = new QLabel(qs(m_example->en), example);
        // Keeps characters such as "<" in an example from being read as markup.
        en->setTextFormat(Qt::PlainText);
        en->setWordWrap(true);
        // Italics and colour are set by hand here, so both must be applied again with each change
        // of theme or scale.
        new ThemeContextTracker(en, [en](ThemeContext *c) {
            QFont font = c->sz(14, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
            font.setItalic(true);
            en->setFont(font);
            QPalette p = en->palette();
            p.setColor(QPalette::WindowText, c->theme().color.textColor());
            en->setPalette(p);
        });
        lines->addWidget(en);
        if (m_example->vi) {
            auto *vi = new TokenLabel(13, QFont::Normal, studyviews::tokenTextSecondary, example);
            vi->setText(qs(*m_example->vi));
            vi->setWordWrap(true);
            lines->addWidget(vi);
        }
        new ThemeContextTracker(example, [lines](ThemeContext *c) {
            const double k = c->uiScale();
            lines->setSpacing(qRound(2 * k));
            lines->setContentsMargins(qRound(12 * k), 0, 0, 0);
        });
        column->addWidget(example);
    }
    new ThemeContextTracker(
        m_body, [column](ThemeContext *c) { column->setSpacing(qRound(8 * c->uiScale())); });
    layout()->addWidget(m_body);
    // A child created when its parent is already on screen starts hidden, so a rebuilt body has to
    // be shown explicitly.
    m_body->show();
}

} // namespace studyscreen
