/*
 * Builds the skill page from a view model and afterwards changes as few widgets as it can. The
 * page is a column of parts, each a lasting holder whose body replaceBody() swaps when setModel()
 * finds a difference the existing widgets cannot take. Other figures, texts and choices go
 * straight into widgets kept in member pointers. The build functions read model_, so setModel()
 * stores the new model before calling them. Presses leave as signals; the view shows a new choice
 * of the model once its owner sends one.
 */
#include "Features/SkillPage/SkillView.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/FirstFit.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/KeyboardRules.h"
#include "DesignSystem/Pill.h"
#include "DesignSystem/ScaledLengths.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/SkillPage/UnitRowWidget.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"

namespace skillpage {

using designsystem::IconLabel;
using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::keepMargins;
using designsystem::keepSpacing;
using designsystem::px;
using designsystem::qs;

TextStyle ts(double size, QFont::Weight weight, Token color = Token::text,
             ThemeFontRole role = ThemeFontRole::body) {
    return TextStyle{size, weight, role, color};
}

// A row with its figures blanked: rows of equal shape keep their widget.
UnitRow rowShape(UnitRow r) {
    // Starts from an empty row and copies only what identifies it. A field added to UnitRow
    // therefore counts as a figure, updated through setRow(), until it is copied here too.
    UnitRow blank;
    blank.unitID = r.unitID;
    blank.title = r.title;
    return blank;
}

// No row stays no row, so a row that appears or goes away counts as a change of shape.
std::optional<UnitRow> rowShape(const std::optional<UnitRow> &r) {
    return r ? std::optional<UnitRow>(rowShape(*r)) : std::nullopt;
}

// The lessons with every row figure and lesson count blanked.
std::vector<LessonSection> lessonsShape(std::vector<LessonSection> sections) {
    for (auto &section : sections)
        for (auto &block : section.blocks) {
            // The fixed values matter only for being the same on both sides: a block at 2 of 5 and
            // one at 3 of 5 both end as 0 of 1 and compare equal.
            block.done = 0;
            block.shownAll = 1;
            block.countText.clear();
            for (auto &row : block.rows)
                row = rowShape(row);
        }
    return sections;
}

// The model with every row figure, lesson count and choice blanked: what its widgets are built
// from.
SkillViewModel shapeOf(SkillViewModel m) {
    m.sampleRow = rowShape(m.sampleRow);
    m.sections = lessonsShape(std::move(m.sections));
    // The track, the difficulty and the mode line can be set on existing widgets by setModel(), so
    // a change of them alone leaves the shape as it was.
    m.track = CurriculumTrack::all;
    m.difficulty = -1;
    m.modeLine.clear();
    return m;
}

// Calls `apply` with the interface scale of `owner` now and whenever it changes.
void atScale(QWidget *owner, std::function<void(double)> apply) {
    // Callbacks run again later and hold plain pointers to layouts, spacers and widgets, so they
    // should capture only things that last as long as `owner`.
    new hqxthemekit::ThemeContextTracker(
        owner, [apply = std::move(apply)](hqxthemekit::ThemeContext *c) { apply(c->uiScale()); });
}

// A flexible space in `layout`, owned by `owner`, at least `least` points long.
void addFlexibleSpace(QWidget *owner, QBoxLayout *layout, double least) {
    auto *space = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addSpacerItem(space);
    atScale(owner, [layout, space, least](double k) {
        space->changeSize(px(least, k), 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        // A spacer resized after it has joined a layout does not tell the layout, which would go
        // on using the old size.
        layout->invalidate();
    });
}

// A column with no margins and `spacing` points between its items.
QVBoxLayout *column(QWidget *owner, double spacing) {
    auto *v = new QVBoxLayout(owner);
    v->setContentsMargins(0, 0, 0, 0);
    keepSpacing(owner, v, spacing);
    return v;
}

// A wrapping label that asks, as its least width, for the width that keeps it within `maxLines`
// lines (0: any number).
class LineLimitLabel : public ThemedLabel {
public:
    LineLimitLabel(const QString &text, TextStyle style, int maxLines)
        : ThemedLabel(text, style), maxLines_(maxLines) {
        // Without wrapping the height would not depend on the width, and the search below would
        // have nothing to go by.
        setWordWrap(true);
    }

    // Works out the width anew on each call from the current text and font. A row that cannot give
    // the line this much width is thereby too narrow for it, which is how the two-line limit takes
    // effect.
    QSize minimumSizeHint() const override {
        const QSize least = ThemedLabel::minimumSizeHint();
        if (maxLines_ <= 0)
            return least;
        // The narrowest width whose height stays within the lines allowed.
        int high = std::max(1, fontMetrics().horizontalAdvance(text()) + 2 * margin() + 2);
        // `high` starts wide enough for the text on one line, so its height plus one line spacing
        // for each further line is the most allowed. With a one-line height of 20 and a spacing of
        // 16, two lines may take 36.
        const int most = heightForWidth(high) + (maxLines_ - 1) * fontMetrics().lineSpacing();
        int low = std::max(1, least.width());
        // Halves the range, relying on the height not growing as the width does. `high` stays a
        // width that fits and `low` moves past those that do not, until they meet at the narrowest
        // fit. From 100 and 400 the first try is 250: if it fits, `high` becomes 250, else `low`
        // becomes 251. When `low` is not below `high` at the start, the one-line width stands.
        while (low < high) {
            const int mid = (low + high) / 2;
            if (heightForWidth(mid) <= most)
                high = mid;
            else
                low = mid + 1;
        }
        return {high, heightForWidth(high)};
    }

private:
    int maxLines_;
};

} // namespace

// True when the two models differ at most in row figures, lesson counts and choices. setModel()
// does not use it: it makes finer tests of its own, part by part.
bool sameShape(const SkillViewModel &a, const SkillViewModel &b) {
    return shapeOf(a) == shapeOf(b);
}

SkillView::SkillView(hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : QWidget(parent), content_(new QWidget) {
    // The layout must exist before the first addPart(), which adds to it. The order of the calls
    // below is the order of the parts on the page.
    column(content_, 20);
    head_ = addPart("head");
    steps_ = addPart("steps");
    tracks_ = addPart("tracks");
    sample_ = addPart("sample");
    review_ = addPart("review");
    difficulty_ = addPart("difficulty");
    lessons_ = addPart("lessons");
    // Takes up the spare height under the last part, so that a short page keeps its parts at the
    // top.
    static_cast<QVBoxLayout *>(content_->layout())->addStretch(1);
    scroll_ = new hqxthemekit::AdaptiveScrollContainer(980, content_, engine, this);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroll_);
    // The page takes the keyboard for Return; a screen reader reads it as the pane it is.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    // Return runs the same function as the start button, so the two cannot drift apart.
    designsystem::bindPageEnter(this, [this] { startFromKeyboard(); });
}

// Makes a part with an empty, hidden holder. The holder keeps the part's place in the column for
// good, whatever happens to its body, and while hidden it takes no room. setModel() reads a null
// body as not built yet.
SkillView::Part SkillView::addPart(const char *name) {
    Part part;
    part.holder = new QWidget;
    part.holder->setObjectName(QString::fromLatin1(name));
    auto *v = new QVBoxLayout(part.holder);
    v->setContentsMargins(0, 0, 0, 0);
    part.holder->hide();
    content_->layout()->addWidget(part.holder);
    return part;
}

// Swaps the body of a part and carries the keyboard focus across. If the focus was inside the old
// body, it moves to the widget of the same object name in the new one, so names must stay the same
// between builds for this to work.
void SkillView::replaceBody(Part &part, QWidget *body) {
    // The focus has to be read first, because hiding the old body would move it elsewhere.
    QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = part.body && focus && part.body->isAncestorOf(focus);
    const QString focusName = hadFocus ? focus->objectName() : QString();
    if (part.body) {
        // Put away, not deleted: a press inside it may still be on its way out.
        part.body->hide();
        // deleteLater() leaves the old body alive until control returns to the event loop, so it
        // is taken out of the layout here and now.
        part.holder->layout()->removeWidget(part.body);
        part.body->deleteLater();
    }
    part.body = body;
    part.holder->layout()->addWidget(body);
    if (!hadFocus)
        return;
    QWidget *same = nullptr;
    // One name can occur more than once: buildHead() puts a "startButton" in both arrangements.
    // The first match that is not hidden within the page is taken. isVisibleTo() judges that even
    // while the page itself is not on screen.
    if (!focusName.isEmpty())
        for (QWidget *w : body->findChildren<QWidget *>(focusName))
            if (w->isVisibleTo(this) && !same)
                same = w;
    // With no match the page itself takes the focus, so the keyboard stays with it instead of
    // going down with the old widget.
    if (same)
        same->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// Serves both the start button and Return. Return can come when the model offers no start, hence
// the first test. The unit ID is used only for continuing; learning new words goes out without
// one.
void SkillView::startFromKeyboard() {
    if (!model_.startButton)
        return;
    if (model_.startButton->learnNew)
        emit learnNewRequested();
    else
        emit continueRequested(model_.startButton->unitID);
}

// Compares the new model with the last one part by part. Each part is rebuilt, updated in place or
// left alone, and is then shown or hidden. The parts of the skill block are first built when a
// model asks for them.
void SkillView::setModel(const SkillViewModel &model) {
    // built_ lets the first model through even when it equals the default one, as nothing has been
    // built yet at that point.
    if (built_ && model == model_)
        return;
    // The new model goes in before any build function runs, since they all read model_. The old
    // one is kept for the comparisons.
    const SkillViewModel old = std::exchange(model_, model);
    const bool all = !built_;
    built_ = true;
    setAccessibleName(qs(model_.title));

    // These are the fields buildHead() reads. One that it starts to read later must be added here,
    // or a change of it would not reach the screen.
    if (all || old.title != model_.title || old.icon != model_.icon ||
        old.reviewButton != model_.reviewButton || old.startButton != model_.startButton ||
        old.blurb != model_.blurb)
        replaceBody(head_, buildHead());
    head_.holder->show();

    const bool block = model_.skillBlock;
    if (block && (!steps_.body || old.stepLine != model_.stepLine))
        replaceBody(steps_, buildSteps());
    steps_.holder->setVisible(block);

    // Built once, since its options are fixed. Later models only move the selection, which is why
    // the picker's pointer is tested apart from the build.
    if (block && model_.trackRow && !tracks_.body)
        replaceBody(tracks_, buildTracks());
    if (trackPicker_)
        trackPicker_->setSelection(QVariant(int(model_.track)));
    tracks_.holder->setVisible(block && model_.trackRow);

    const bool sample = block && model_.sampleRow;
    // A new heading, level or row identity needs new widgets. If only the figures of the row have
    // moved, such as its best result, the row widget takes them and keeps its focus.
    if (sample && (!sample_.body || old.sampleHeading != model_.sampleHeading ||
                   old.sampleLevel != model_.sampleLevel ||
                   rowShape(old.sampleRow) != rowShape(model_.sampleRow)))
        replaceBody(sample_, buildSample());
    else if (sample && sampleRow_)
        sampleRow_->setRow(*model_.sampleRow);
    sample_.holder->setVisible(sample);

    const bool review = block && model_.reviewCard;
    // The card has no update in place: its counts are fixed in labels that no member points to, so
    // each change of them builds it again.
    if (review &&
        (!review_.body || old.reviewHeading != model_.reviewHeading ||
         old.reviewCounts != model_.reviewCounts || old.reviewDueButton != model_.reviewDueButton))
        replaceBody(review_, buildReview());
    review_.holder->setVisible(review);

    if (block && !difficulty_.body)
        replaceBody(difficulty_, buildDifficulty());
    // The mode line, the menu and the pickers are made in one pass of buildDifficulty(), so this
    // one pointer answers for all of them.
    if (modeLine_) {
        // Every arrangement holds a control of its own and any of them may be the one on show, so
        // all are set to the model's value.
        for (hqxthemekit::Segmented *picker : hintPickers_)
            picker->setSelection(QVariant(model_.difficulty));
        // findData() turns the value into a position: 5 is at index 0 and -1 at index 6. A value
        // that is not in the menu gives -1, which leaves the menu without a choice.
        hintMenu_->setCurrentIndex(hintMenu_->findData(model_.difficulty));
        modeLine_->setText(qs(model_.modeLine));
    }
    difficulty_.holder->setVisible(block);

    // A change of lesson shape, such as a new row or another title, rebuilds the whole list.
    // Otherwise the new values go into the present widgets, and scrolling through or tabbing over
    // the rows is not disturbed.
    if (all || lessonsShape(old.sections) != lessonsShape(model_.sections)) {
        replaceBody(lessons_, buildLessons());
    } else {
        // Equal shapes mean the widgets stand in the same order as the model, so two running
        // indexes are enough. With blocks of 3 and 2 rows, the headers are 0 and 1 and the rows 0
        // to 2 and 3 to 4.
        size_t r = 0, h = 0;
        for (const auto &section : model_.sections)
            for (const auto &lesson : section.blocks) {
                headers_[h].count->setText(qs(lesson.countText));
                headers_[h].bar->setValue(lesson.done, lesson.shownAll);
                ++h;
                for (const auto &row : lesson.rows)
                    lessonRows_[r++]->setRow(row);
            }
    }
    lessons_.holder->show();

    // Gathered again after each change, because the steps above may have replaced the widgets. The
    // sample row comes first, and only while it is shown.
    rows_.clear();
    if (sample && sampleRow_)
        rows_.push_back(sampleRow_);
    rows_.insert(rows_.end(), lessonRows_.begin(), lessonRows_.end());
}

QWidget *SkillView::buildHead() {
    auto *body = new QWidget;
    auto *box = column(body, 20);
    // The title with the start buttons beside it, else the buttons below it.
    auto *fit = new designsystem::FirstFit;
    fit->setObjectName("titleRow");
    // Each arrangement needs its own title and buttons, as a widget can have only one parent. The
    // buttons thus exist twice, under the same names and with the same handlers.
    for (bool row : {true, false}) {
        auto *arrangement = new QWidget;
        auto *title = new IconLabel(qs(model_.icon), qs(model_.title),
                                    ts(30, QFont::Bold, Token::text, ThemeFontRole::title));
        std::vector<QWidget *> buttons;
        if (model_.reviewButton) {
            auto *button = new designsystem::BigButton(qs(*model_.reviewButton), false);
            button->setObjectName("reviewButton");
            // This button asks for at most 15 items, the one in the review card for 20.
            connect(button, &QAbstractButton::clicked, this,
                    [this] { emit dueReviewRequested(15); });
            buttons.push_back(button);
        }
        if (model_.startButton) {
            auto *button = new designsystem::BigButton(qs(model_.startButton->title), true);
            button->setObjectName("startButton");
            connect(button, &QAbstractButton::clicked, this, [this] { startFromKeyboard(); });
            buttons.push_back(button);
        }
        if (row) {
            auto *h = new QHBoxLayout(arrangement);
            h->setContentsMargins(0, 0, 0, 0);
            keepSpacing(arrangement, h, 10);
            h->addWidget(title);
            h->addStretch(1);
            for (QWidget *button : buttons) {
                // Fixed sizes leave the spare width to the stretch, so the buttons keep their size
                // at the right edge.
                button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                h->addWidget(button);
            }
        } else {
            auto *v = column(arrangement, 10);
            v->addWidget(title, 0, Qt::AlignLeft);
            auto *line = new QWidget;
            auto *flow = new designsystem::FlowLayout(line);
            flow->setContentsMargins(0, 0, 0, 0);
            atScale(line, [flow](double k) { flow->setFlowSpacing(px(10, k)); });
            for (QWidget *button : buttons)
                flow->addWidget(button);
            v->addWidget(line);
        }
        fit->addAlternative(arrangement);
    }
    box->addWidget(fit);
    auto *blurb = new ThemedLabel(qs(model_.blurb), ts(15, QFont::Normal, Token::textSecondary));
    blurb->setWordWrap(true);
    box->addWidget(blurb);
    return body;
}

QWidget *SkillView::buildSteps() {
    // Steps of a lesson, with the editors' links: the line (at most two lines) beside the two
    // buttons, else the buttons below the line.
    auto *steps = new hqxthemekit::ThemedCard;
    auto *stepsFit = new designsystem::FirstFit;
    (new QVBoxLayout(steps))->addWidget(stepsFit);
    // The order counts: the preferred row goes in first, the stacked form is what remains when the
    // row has no room.
    stepsFit->addAlternative(stepsArrangement(true));
    stepsFit->addAlternative(stepsArrangement(false));
    return steps;
}

QWidget *SkillView::buildTracks() {
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    keepSpacing(body, row, 12);
    row->addWidget(new ThemedLabel(qs(l10n::tr("Lộ trình học")), ts(14, QFont::DemiBold)));
    QList<hqxthemekit::Segmented::Option> options;
    // The value of an option is the track as an int. setModel() must select by the same int, and
    // the handler below casts it back.
    for (CurriculumTrack t : kCurriculumTracks)
        options.append({QVariant(int(t)), qs(trackLabel(t))});
    trackPicker_ = new hqxthemekit::Segmented(options, QVariant(int(model_.track)));
    trackPicker_->setObjectName("trackPicker");
    trackPicker_->setAccessibleName(qs(l10n::tr("Lộ trình học")));
    trackPicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(trackPicker_, &hqxthemekit::Segmented::activated, this, [this](const QVariant &v) {
        emit trackChosen(static_cast<CurriculumTrack>(v.toInt()));
    });
    row->addWidget(trackPicker_);
    row->addStretch(1);
    return body;
}

// Needs both the sample row and its heading. setModel() tests the row before calling, so a model
// that brings a row has to bring a heading with it.
QWidget *SkillView::buildSample() {
    auto *body = new QWidget;
    auto *sample = column(body, 8);
    auto *head = new QHBoxLayout;
    keepSpacing(body, head, 10);
    auto *badge = new hqxthemekit::ThemedBadge(qs(model_.sampleLevel));
    // The colour is taken through a tracker and not just once, so the badge follows the theme.
    new hqxthemekit::ThemeContextTracker(badge, [badge](hqxthemekit::ThemeContext *c) {
        badge->setColor(c->theme().color.positiveColor());
    });
    head->addWidget(badge);
    head->addWidget(new ThemedLabel(qs(*model_.sampleHeading), ts(16, QFont::DemiBold)));
    head->addStretch(1);
    sample->addLayout(head);
    sampleRow_ = new UnitRowWidget(*model_.sampleRow);
    // The pointer is captured by value, because sampleRow_ changes with the next build. The unit
    // ID is read at the press, since setRow() may have given the widget a new row by then.
    connect(sampleRow_, &QAbstractButton::clicked, this,
            [this, row = sampleRow_] { emit rowPressed(row->row().unitID); });
    sample->addWidget(sampleRow_);
    return body;
}

QWidget *SkillView::buildReview() {
    // The summary beside the buttons, else the buttons below it.
    auto *card = new hqxthemekit::ThemedCard;
    auto *fit = new designsystem::FirstFit;
    (new QVBoxLayout(card))->addWidget(fit);
    for (bool row : {true, false}) {
        auto *arrangement = new QWidget;
        // The cast gives both branches of the choice a common type; the two layout classes do not
        // convert to each other.
        QBoxLayout *layout = row ? static_cast<QBoxLayout *>(new QHBoxLayout(arrangement))
                                 : new QVBoxLayout(arrangement);
        layout->setContentsMargins(0, 0, 0, 0);
        keepSpacing(arrangement, layout, row ? 12 : 10);
        layout->addWidget(reviewSummary(), 0, row ? Qt::AlignVCenter : Qt::AlignLeft);
        if (row)
            addFlexibleSpace(arrangement, layout, 8);
        // In the row, the flexible space pushes the buttons to the right. The stacked form has no
        // such space, so reviewButtons() is asked for a stretch after the buttons, which keeps
        // them at the left.
        layout->addLayout(reviewButtons(arrangement, !row));
        fit->addAlternative(arrangement);
    }
    return card;
}

// Holds nothing that depends on the shape of the model, so it is built once. Later difficulties
// and mode lines are set on the widgets by setModel().
QWidget *SkillView::buildDifficulty() {
    auto *difficulty = new hqxthemekit::ThemedCard;
    auto *col = new QVBoxLayout(difficulty);
    keepSpacing(difficulty, col, 8);
    col->addWidget(difficultyControl());
    modeLine_ = new ThemedLabel(qs(model_.modeLine), ts(13, QFont::Normal));
    modeLine_->setObjectName("modeLine");
    modeLine_->setWordWrap(true);
    col->addWidget(modeLine_);
    auto *note = new ThemedLabel(
        qs(l10n::tr("Gợi ý càng ít, nhớ càng sâu. Cụm gõ đúng ở mức Nghĩa hoặc Không gợi ý hai "
                    "lần cách nhau 2 ngày mới tính là thuộc.")),
        ts(12, QFont::Normal, Token::textSecondary));
    note->setWordWrap(true);
    col->addWidget(note);
    return difficulty;
}

QWidget *SkillView::stepsArrangement(bool row) {
    auto *arrangement = new QWidget;
    // Only the row limits the line, to two lines. In the stacked form the line has the width to
    // itself and may take as many as it needs.
    auto *line = new LineLimitLabel(qs(model_.stepLine), ts(13, QFont::DemiBold), row ? 2 : 0);
    auto *levels = new designsystem::Pill(qs(l10n::tr("4 mức gợi ý")));
    levels->setLabelFont(12, QFont::Normal);
    connect(levels, &QAbstractButton::clicked, this, &SkillView::hintLevelsRequested);
    auto *custom = new designsystem::Pill(qs(l10n::tr("Tuỳ chỉnh dạng bài này")));
    custom->setLabelFont(12, QFont::Normal);
    connect(custom, &QAbstractButton::clicked, this, &SkillView::stepEditorRequested);
    if (row) {
        auto *h = new QHBoxLayout(arrangement);
        h->setContentsMargins(0, 0, 0, 0);
        keepSpacing(arrangement, h, 10);
        // The stretch gives the line all the spare width, while the two buttons keep to what they
        // ask for.
        h->addWidget(line, 1, Qt::AlignVCenter);
        auto *gap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        h->addSpacerItem(gap);
        atScale(arrangement, [h, gap](double k) {
            gap->changeSize(px(8, k), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            h->invalidate();
        });
        h->addWidget(levels, 0, Qt::AlignVCenter);
        h->addWidget(custom, 0, Qt::AlignVCenter);
    } else {
        auto *v = column(arrangement, 8);
        v->addWidget(line);
        auto *buttons = new QHBoxLayout;
        keepSpacing(arrangement, buttons, 8);
        buttons->addWidget(levels, 0, Qt::AlignVCenter);
        buttons->addWidget(custom, 0, Qt::AlignVCenter);
        buttons->addStretch(1);
        v->addLayout(buttons);
    }
    return arrangement;
}

QWidget *SkillView::reviewSummary() {
    auto *summary = new QWidget;
    auto *col = column(summary, 4);
    col->addWidget(
        new IconLabel("arrow.counterclockwise", qs(model_.reviewHeading), ts(14, QFont::DemiBold)));
    col->addWidget(
        new ThemedLabel(qs(model_.reviewCounts), ts(13, QFont::Normal, Token::textSecondary)));
    // At its ideal size in either arrangement.
    summary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return summary;
}

// Returns a layout without a parent, which the caller must add to a layout of `owner`; the buttons
// get their parent then. `owner` is needed here only to keep the spacing.
QHBoxLayout *SkillView::reviewButtons(QWidget *owner, bool leading) {
    auto *buttons = new QHBoxLayout;
    keepSpacing(owner, buttons, 12);
    // The button for due items appears only when the model has a text for it, while the flexible
    // review is offered in every case.
    if (model_.reviewDueButton) {
        auto *due = new designsystem::BigButton(qs(*model_.reviewDueButton), false);
        due->setObjectName("reviewDueButton");
        due->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(due, &QAbstractButton::clicked, this, [this] { emit dueReviewRequested(20); });
        buttons->addWidget(due, 0, Qt::AlignVCenter);
    }
    auto *flexible = new designsystem::BigButton(qs(l10n::tr("Ôn linh hoạt…")), false);
    flexible->setObjectName("flexibleReviewButton");
    flexible->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(flexible, &QAbstractButton::clicked, this, &SkillView::flexibleReviewRequested);
    buttons->addWidget(flexible, 0, Qt::AlignVCenter);
    if (leading)
        buttons->addStretch(1);
    return buttons;
}

QWidget *SkillView::difficultyControl() {
    // (a) a row of the name and the segments, (b) the segments under the name, (c) the name
    // beside a menu of the same choices.
    auto *fit = new designsystem::FirstFit;
    fit->setObjectName("difficultyControl");
    QList<hqxthemekit::Segmented::Option> options;
    // The segments and the menu take their values from the same list, so one difficulty can be
    // selected by value in each of them.
    for (const auto &[value, label] : hintOptions())
        options.append({QVariant(value), qs(label)});
    const QString name = qs(l10n::tr("Mức độ khó"));
    // The pickers of an earlier build must not stay in the list, as setModel() goes through it.
    // The calls of segments() below fill it with one picker for each of the first two
    // arrangements.
    hintPickers_.clear();
    auto segments = [&] {
        auto *picker = new hqxthemekit::Segmented(options, QVariant(model_.difficulty));
        picker->setObjectName("hintSegmented");
        picker->setAccessibleName(name);
        picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(picker, &hqxthemekit::Segmented::activated, this,
                [this](const QVariant &v) { emit difficultyChosen(v.toInt()); });
        hintPickers_.push_back(picker);
        return picker;
    };
    auto title = [&] {
        auto *label = new ThemedLabel(name, ts(14, QFont::DemiBold));
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return label;
    };

    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    keepSpacing(row, h, 12);
    h->addWidget(title(), 0, Qt::AlignVCenter);
    h->addWidget(segments(), 0, Qt::AlignVCenter);
    addFlexibleSpace(row, h, 8);
    fit->addAlternative(row);

    auto *stacked = new QWidget;
    auto *v = column(stacked, 8);
    v->addWidget(title(), 0, Qt::AlignLeft);
    v->addWidget(segments(), 0, Qt::AlignLeft);
    fit->addAlternative(stacked);

    auto *menuRow = new QWidget;
    auto *m = new QHBoxLayout(menuRow);
    m->setContentsMargins(0, 0, 0, 0);
    keepSpacing(menuRow, m, 12);
    m->addWidget(title(), 0, Qt::AlignVCenter);
    hintMenu_ = new QComboBox;
    hintMenu_->setObjectName("hint-menu");
    designsystem::setAccessibleLabel(hintMenu_, name);
    hintMenu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    hintMenu_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hqxthemekit::sz(hintMenu_, 13, QFont::Normal);
    for (const auto &[value, label] : hintOptions())
        hintMenu_->addItem(qs(label), value);
    hintMenu_->setCurrentIndex(hintMenu_->findData(model_.difficulty));
    // `activated` comes only from a choice by the user. The setCurrentIndex() calls here and in
    // setModel() do not raise it, so a new model is not sent back as a choice.
    connect(hintMenu_, &QComboBox::activated, this,
            [this](int index) { emit difficultyChosen(hintMenu_->itemData(index).toInt()); });
    m->addWidget(hintMenu_, 0, Qt::AlignVCenter);
    m->addStretch(1);
    fit->addAlternative(menuRow);
    return fit;
}

QWidget *SkillView::buildLessons() {
    auto *body = new QWidget;
    auto *box = column(body, 20);
    // Both lists are filled again below in reading order, across sections and blocks. setModel()
    // walks the model in that same order, so neither list may skip or reorder an entry.
    lessonRows_.clear();
    headers_.clear();
    for (const LessonSection &section : model_.sections) {
        if (section.heading) {
            auto *heading = new ThemedLabel(qs(*section.heading),
                                            ts(14, QFont::DemiBold, Token::textSecondary));
            heading->setWordWrap(true);
            box->addWidget(heading);
        }
        for (const LessonBlock &block : section.blocks) {
            auto *col = new QVBoxLayout;
            keepSpacing(body, col, 8);
            auto *head = new QHBoxLayout;
            keepSpacing(body, head, 10);
            head->addWidget(new hqxthemekit::ThemedBadge(qs(block.level)));
            auto *title = new ThemedLabel(
                qs(block.title), ts(17, QFont::DemiBold, Token::text, ThemeFontRole::title));
            // A long title wraps beside the count and the bar.
            title->setWordWrap(true);
            // The stretch lets the title have the width that the badge, the count and the bar
            // leave over.
            head->addWidget(title, 1);
            BlockHeader header;
            header.count =
                new ThemedLabel(qs(block.countText), ts(12, QFont::Normal, Token::textSecondary));
            head->addWidget(header.count);
            header.bar = new hqxthemekit::ThemedProgressBar(block.done, block.shownAll, 6);
            // The bar's pointer is copied into the callback, because `header` is gone after this
            // turn of the loop while the callback is still to run on later changes of scale.
            atScale(header.bar, [bar = header.bar](double k) { bar->setFixedWidth(px(90, k)); });
            head->addWidget(header.bar);
            headers_.push_back(header);
            col->addLayout(head);
            auto *rows = new QVBoxLayout;
            keepSpacing(body, rows, 8);
            for (const UnitRow &row : block.rows) {
                auto *widget = new UnitRowWidget(row);
                // As with the sample row, the unit is asked of the widget at the press, so a row
                // updated in place reports its current ID.
                connect(widget, &QAbstractButton::clicked, this,
                        [this, widget] { emit rowPressed(widget->row().unitID); });
                rows->addWidget(widget);
                lessonRows_.push_back(widget);
            }
            col->addLayout(rows);
            box->addLayout(col);
        }
    }
    return body;
}

} // namespace skillpage
