#include "Features/SkillPage/SkillView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/FirstFit.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/KeyboardRules.h"
#include "DesignSystem/Pill.h"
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

using designsystem::clearLayout;
using designsystem::px;
using designsystem::qs;

TextStyle ts(double size, QFont::Weight weight, Token color = Token::text,
             ThemeFontRole role = ThemeFontRole::body) {
    return TextStyle{size, weight, role, color};
}

// The model with every row figure and lesson count blanked: equal shapes keep their widgets.
SkillViewModel shapeOf(SkillViewModel m) {
    auto blankRow = [](UnitRow &r) {
        UnitRow blank;
        blank.unitID = r.unitID;
        blank.title = r.title;
        r = blank;
    };
    if (m.sampleRow)
        blankRow(*m.sampleRow);
    for (auto &section : m.sections)
        for (auto &block : section.blocks) {
            block.done = 0;
            block.shownAll = 1;
            block.countText.clear();
            for (auto &row : block.rows)
                blankRow(row);
        }
    return m;
}

// A wrapping label that asks, as its least width, for the width that keeps it within `maxLines`
// lines (0: any number).
class LineLimitLabel : public ThemedLabel {
public:
    LineLimitLabel(const QString &text, TextStyle style, int maxLines)
        : ThemedLabel(text, style), maxLines_(maxLines) {
        setWordWrap(true);
    }

    QSize minimumSizeHint() const override {
        const QSize least = ThemedLabel::minimumSizeHint();
        if (maxLines_ <= 0)
            return least;
        // The narrowest width whose height stays within the lines allowed.
        int high = std::max(1, fontMetrics().horizontalAdvance(text()) + 2 * margin() + 2);
        const int most = heightForWidth(high) + (maxLines_ - 1) * fontMetrics().lineSpacing();
        int low = std::max(1, least.width());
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

bool sameShape(const SkillViewModel &a, const SkillViewModel &b) {
    return shapeOf(a) == shapeOf(b);
}

SkillView::SkillView(hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : QWidget(parent), content_(new QWidget) {
    new QVBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    scroll_ = new hqxthemekit::AdaptiveScrollContainer(980, content_, engine, this);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroll_);
    // The page takes the keyboard for Return; a screen reader reads it as the pane it is.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    designsystem::bindPageEnter(this, [this] { startFromKeyboard(); });
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
        if (!built_)
            return;
        // A new size restyles what is built; a new theme may change what there is to build.
        if (c->theme() == builtTheme_)
            scaled_.apply(c->uiScale());
        else
            rebuild();
    });
}

void SkillView::spacing(QLayout *layout, double points, double k) {
    scaled_.add(layout, k, [layout, points](double k) { layout->setSpacing(px(points, k)); });
}

void SkillView::gap(QBoxLayout *layout, double points, QSizePolicy::Policy horizontal, double k) {
    auto *item = new QSpacerItem(0, 0, horizontal, QSizePolicy::Minimum);
    layout->addSpacerItem(item);
    scaled_.add(layout, k, [layout, item, points, horizontal](double k) {
        item->changeSize(px(points, k), 0, horizontal, QSizePolicy::Minimum);
        layout->invalidate();
    });
}

void SkillView::startFromKeyboard() {
    if (!model_.startButton)
        return;
    if (model_.startButton->learnNew)
        emit learnNewRequested();
    else
        emit continueRequested(model_.startButton->unitID);
}

void SkillView::setModel(const SkillViewModel &model) {
    if (built_ && model == model_)
        return;
    setAccessibleName(qs(model.title));
    if (!built_ || !sameShape(model, model_)) {
        model_ = model;
        rebuild();
        return;
    }
    model_ = model;
    size_t r = 0, h = 0;
    if (model_.sampleRow)
        rows_[r++]->setRow(*model_.sampleRow);
    for (const auto &section : model_.sections)
        for (const auto &block : section.blocks) {
            headers_[h].count->setText(qs(block.countText));
            headers_[h].bar->setValue(block.done, block.shownAll);
            ++h;
            for (const auto &row : block.rows)
                rows_[r++]->setRow(row);
        }
}

void SkillView::rebuild() {
    built_ = true;
    rows_.clear();
    headers_.clear();
    scaled_.clear();
    const hqxthemekit::ThemeContext *context = hqxthemekit::ThemeContext::of(this);
    builtTheme_ = context->theme();
    const double k = context->uiScale();
    auto *box = static_cast<QVBoxLayout *>(content_->layout());
    clearLayout(box);
    spacing(box, 20, k);
    addHeader(k);
    if (model_.skillBlock)
        addSkillBlock(k);
    addLessons(k);
    box->addStretch(1);
}

void SkillView::addHeader(double k) {
    auto *box = static_cast<QVBoxLayout *>(content_->layout());
    // The title with the start buttons beside it, else the buttons below it.
    auto *fit = new designsystem::FirstFit;
    fit->setObjectName("titleRow");
    for (bool row : {true, false}) {
        auto *arrangement = new QWidget;
        auto *title = new IconLabel(qs(model_.icon), qs(model_.title),
                                    ts(30, QFont::Bold, Token::text, ThemeFontRole::title));
        std::vector<QWidget *> buttons;
        if (model_.reviewButton) {
            auto *button = new designsystem::BigButton(qs(*model_.reviewButton), false);
            button->setObjectName("reviewButton");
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
            spacing(h, 10, k);
            h->addWidget(title);
            h->addStretch(1);
            for (QWidget *button : buttons) {
                button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                h->addWidget(button);
            }
        } else {
            auto *v = new QVBoxLayout(arrangement);
            v->setContentsMargins(0, 0, 0, 0);
            spacing(v, 10, k);
            v->addWidget(title, 0, Qt::AlignLeft);
            auto *line = new QWidget;
            auto *flow = new designsystem::FlowLayout(line);
            scaled_.add(flow, k, [flow](double k) { flow->setFlowSpacing(px(10, k)); });
            flow->setContentsMargins(0, 0, 0, 0);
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
}

void SkillView::addSkillBlock(double k) {
    auto *box = static_cast<QVBoxLayout *>(content_->layout());

    // Steps of a lesson, with the editors' links: the line (at most two lines) beside the two
    // buttons, else the buttons below the line.
    auto *steps = new hqxthemekit::ThemedCard;
    auto *stepsFit = new designsystem::FirstFit;
    (new QVBoxLayout(steps))->addWidget(stepsFit);
    stepsFit->addAlternative(stepsArrangement(k, true));
    stepsFit->addAlternative(stepsArrangement(k, false));
    box->addWidget(steps);

    if (model_.trackRow) {
        auto *row = new QHBoxLayout;
        spacing(row, 12, k);
        row->addWidget(new ThemedLabel(qs(l10n::tr("Lộ trình học")), ts(14, QFont::DemiBold)));
        QList<hqxthemekit::Segmented::Option> options;
        for (CurriculumTrack t : kCurriculumTracks)
            options.append({QVariant(int(t)), qs(trackLabel(t))});
        auto *tracks = new hqxthemekit::Segmented(options, QVariant(int(model_.track)));
        tracks->setObjectName("trackPicker");
        tracks->setAccessibleName(qs(l10n::tr("Lộ trình học")));
        tracks->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(tracks, &hqxthemekit::Segmented::activated, this, [this](const QVariant &v) {
            emit trackChosen(static_cast<CurriculumTrack>(v.toInt()));
        });
        row->addWidget(tracks);
        row->addStretch(1);
        box->addLayout(row);
    }

    if (model_.sampleRow) {
        auto *sample = new QVBoxLayout;
        spacing(sample, 8, k);
        auto *head = new QHBoxLayout;
        spacing(head, 10, k);
        head->addWidget(new hqxthemekit::ThemedBadge(
            qs(model_.sampleLevel),
            hqxthemekit::ThemeContext::of(this)->theme().color.positiveColor()));
        head->addWidget(new ThemedLabel(qs(*model_.sampleHeading), ts(16, QFont::DemiBold)));
        head->addStretch(1);
        sample->addLayout(head);
        addRow(sample, *model_.sampleRow);
        box->addLayout(sample);
    }

    if (model_.reviewCard) {
        // The summary beside the buttons, else the buttons below it.
        auto *card = new hqxthemekit::ThemedCard;
        auto *fit = new designsystem::FirstFit;
        (new QVBoxLayout(card))->addWidget(fit);
        for (bool row : {true, false}) {
            auto *arrangement = new QWidget;
            QBoxLayout *layout = row ? static_cast<QBoxLayout *>(new QHBoxLayout(arrangement))
                                     : new QVBoxLayout(arrangement);
            layout->setContentsMargins(0, 0, 0, 0);
            spacing(layout, row ? 12 : 10, k);
            layout->addWidget(reviewSummary(k), 0, row ? Qt::AlignVCenter : Qt::AlignLeft);
            if (row)
                gap(layout, 8, QSizePolicy::Expanding, k);
            layout->addLayout(reviewButtons(k, !row));
            fit->addAlternative(arrangement);
        }
        box->addWidget(card);
    }

    auto *difficulty = new hqxthemekit::ThemedCard;
    auto *col = new QVBoxLayout(difficulty);
    spacing(col, 8, k);
    col->addWidget(difficultyControl(k));
    auto *mode = new ThemedLabel(qs(model_.modeLine), ts(13, QFont::Normal));
    mode->setWordWrap(true);
    col->addWidget(mode);
    auto *note = new ThemedLabel(
        qs(l10n::tr("Gợi ý càng ít, nhớ càng sâu. Cụm gõ đúng ở mức Nghĩa hoặc Không gợi ý hai "
                    "lần cách nhau 2 ngày mới tính là thuộc.")),
        ts(12, QFont::Normal, Token::textSecondary));
    note->setWordWrap(true);
    col->addWidget(note);
    box->addWidget(difficulty);
}

QWidget *SkillView::stepsArrangement(double k, bool row) {
    auto *arrangement = new QWidget;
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
        spacing(h, 10, k);
        h->addWidget(line, 1, Qt::AlignVCenter);
        gap(h, 8, QSizePolicy::Fixed, k);
        h->addWidget(levels, 0, Qt::AlignVCenter);
        h->addWidget(custom, 0, Qt::AlignVCenter);
    } else {
        auto *v = new QVBoxLayout(arrangement);
        v->setContentsMargins(0, 0, 0, 0);
        spacing(v, 8, k);
        v->addWidget(line);
        auto *buttons = new QHBoxLayout;
        spacing(buttons, 8, k);
        buttons->addWidget(levels, 0, Qt::AlignVCenter);
        buttons->addWidget(custom, 0, Qt::AlignVCenter);
        buttons->addStretch(1);
        v->addLayout(buttons);
    }
    return arrangement;
}

QWidget *SkillView::reviewSummary(double k) {
    auto *summary = new QWidget;
    auto *col = new QVBoxLayout(summary);
    col->setContentsMargins(0, 0, 0, 0);
    spacing(col, 4, k);
    col->addWidget(
        new IconLabel("arrow.counterclockwise", qs(model_.reviewHeading), ts(14, QFont::DemiBold)));
    col->addWidget(
        new ThemedLabel(qs(model_.reviewCounts), ts(13, QFont::Normal, Token::textSecondary)));
    // At its ideal size in either arrangement.
    summary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return summary;
}

QHBoxLayout *SkillView::reviewButtons(double k, bool leading) {
    auto *buttons = new QHBoxLayout;
    spacing(buttons, 12, k);
    if (model_.reviewDueButton) {
        auto *due = new designsystem::BigButton(qs(*model_.reviewDueButton), false);
        due->setObjectName("reviewDueButton");
        due->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(due, &QAbstractButton::clicked, this, [this] { emit dueReviewRequested(20); });
        buttons->addWidget(due, 0, Qt::AlignVCenter);
    }
    auto *flexible = new designsystem::BigButton(qs(l10n::tr("Ôn linh hoạt…")), false);
    flexible->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(flexible, &QAbstractButton::clicked, this, &SkillView::flexibleReviewRequested);
    buttons->addWidget(flexible, 0, Qt::AlignVCenter);
    if (leading)
        buttons->addStretch(1);
    return buttons;
}

QWidget *SkillView::difficultyControl(double k) {
    // (a) a row of the name and the segments, (b) the segments under the name, (c) the name
    // beside a menu of the same choices.
    auto *fit = new designsystem::FirstFit;
    fit->setObjectName("difficultyControl");
    QList<hqxthemekit::Segmented::Option> options;
    for (const auto &[value, label] : hintOptions())
        options.append({QVariant(value), qs(label)});
    const QString name = qs(l10n::tr("Mức độ khó"));
    auto segments = [&] {
        auto *picker = new hqxthemekit::Segmented(options, QVariant(model_.difficulty));
        picker->setObjectName("hintSegmented");
        picker->setAccessibleName(name);
        picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(picker, &hqxthemekit::Segmented::activated, this,
                [this](const QVariant &v) { emit difficultyChosen(v.toInt()); });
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
    spacing(h, 12, k);
    h->addWidget(title(), 0, Qt::AlignVCenter);
    h->addWidget(segments(), 0, Qt::AlignVCenter);
    gap(h, 8, QSizePolicy::Expanding, k);
    fit->addAlternative(row);

    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    spacing(v, 8, k);
    v->addWidget(title(), 0, Qt::AlignLeft);
    v->addWidget(segments(), 0, Qt::AlignLeft);
    fit->addAlternative(column);

    auto *menuRow = new QWidget;
    auto *m = new QHBoxLayout(menuRow);
    m->setContentsMargins(0, 0, 0, 0);
    spacing(m, 12, k);
    m->addWidget(title(), 0, Qt::AlignVCenter);
    auto *menu = new QComboBox;
    menu->setObjectName("hint-menu");
    designsystem::setAccessibleLabel(menu, name);
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hqxthemekit::sz(menu, 13, QFont::Normal);
    for (const auto &[value, label] : hintOptions())
        menu->addItem(qs(label), value);
    menu->setCurrentIndex(menu->findData(model_.difficulty));
    connect(menu, &QComboBox::activated, this,
            [this, menu](int index) { emit difficultyChosen(menu->itemData(index).toInt()); });
    m->addWidget(menu, 0, Qt::AlignVCenter);
    m->addStretch(1);
    fit->addAlternative(menuRow);
    return fit;
}

UnitRowWidget *SkillView::addRow(QLayout *layout, const UnitRow &row) {
    auto *widget = new UnitRowWidget(row);
    connect(widget, &QAbstractButton::clicked, this,
            [this, widget] { emit rowPressed(widget->row().unitID); });
    layout->addWidget(widget);
    rows_.push_back(widget);
    return widget;
}

void SkillView::addLessons(double k) {
    auto *box = static_cast<QVBoxLayout *>(content_->layout());
    for (const LessonSection &section : model_.sections) {
        if (section.heading) {
            auto *heading = new ThemedLabel(qs(*section.heading),
                                            ts(14, QFont::DemiBold, Token::textSecondary));
            heading->setWordWrap(true);
            box->addWidget(heading);
        }
        for (const LessonBlock &block : section.blocks) {
            auto *col = new QVBoxLayout;
            spacing(col, 8, k);
            auto *head = new QHBoxLayout;
            spacing(head, 10, k);
            head->addWidget(new hqxthemekit::ThemedBadge(qs(block.level)));
            auto *title = new ThemedLabel(
                qs(block.title), ts(17, QFont::DemiBold, Token::text, ThemeFontRole::title));
            // A long title wraps beside the count and the bar.
            title->setWordWrap(true);
            head->addWidget(title, 1);
            BlockHeader header;
            header.count =
                new ThemedLabel(qs(block.countText), ts(12, QFont::Normal, Token::textSecondary));
            head->addWidget(header.count);
            header.bar = new hqxthemekit::ThemedProgressBar(block.done, block.shownAll, 6);
            scaled_.add(header.bar, k,
                        [bar = header.bar](double k) { bar->setFixedWidth(px(90, k)); });
            head->addWidget(header.bar);
            headers_.push_back(header);
            col->addLayout(head);
            auto *rows = new QVBoxLayout;
            spacing(rows, 8, k);
            for (const UnitRow &row : block.rows)
                addRow(rows, row);
            col->addLayout(rows);
            box->addLayout(col);
        }
    }
}

} // namespace skillpage
