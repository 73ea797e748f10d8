#include "Features/SkillPage/SkillView.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/FlowLayout.h"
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
    setFocusPolicy(Qt::StrongFocus);
    // The page takes the keyboard for Return; a screen reader reads it as the pane it is.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this, [this] { startFromKeyboard(); });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        if (built_)
            rebuild();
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
    const double k = hqxthemekit::ThemeContext::of(this)->uiScale();
    auto *box = static_cast<QVBoxLayout *>(content_->layout());
    clearLayout(box);
    box->setSpacing(px(20, k));
    addHeader(k);
    if (model_.skillBlock)
        addSkillBlock(k);
    addLessons(k);
    box->addStretch(1);
}

void SkillView::addHeader(double k) {
    auto *box = static_cast<QVBoxLayout *>(content_->layout());
    auto *row = new QHBoxLayout;
    row->setSpacing(px(10, k));
    row->addWidget(new IconLabel(qs(model_.icon), qs(model_.title),
                                 ts(30, QFont::Bold, Token::text, ThemeFontRole::title)));
    row->addStretch(1);
    if (model_.reviewButton) {
        auto *button = new designsystem::BigButton(qs(*model_.reviewButton), false);
        button->setObjectName("reviewButton");
        connect(button, &QAbstractButton::clicked, this, [this] { emit dueReviewRequested(15); });
        row->addWidget(button);
    }
    if (model_.startButton) {
        auto *button = new designsystem::BigButton(qs(model_.startButton->title), true);
        button->setObjectName("startButton");
        connect(button, &QAbstractButton::clicked, this, [this] { startFromKeyboard(); });
        row->addWidget(button);
    }
    box->addLayout(row);
    auto *blurb = new ThemedLabel(qs(model_.blurb), ts(15, QFont::Normal, Token::textSecondary));
    blurb->setWordWrap(true);
    box->addWidget(blurb);
}

void SkillView::addSkillBlock(double k) {
    auto *box = static_cast<QVBoxLayout *>(content_->layout());

    // Steps of a lesson, with the editors' links; wraps below when narrow.
    auto *steps = new hqxthemekit::ThemedCard;
    auto *stepsFlow = new designsystem::FlowLayout(steps, px(10, k));
    auto *line = new ThemedLabel(qs(model_.stepLine), ts(13, QFont::DemiBold));
    line->setWordWrap(true);
    stepsFlow->addWidget(line);
    auto *levels = new designsystem::Pill(qs(l10n::tr("4 mức gợi ý")));
    levels->setLabelFont(12, QFont::Normal);
    connect(levels, &QAbstractButton::clicked, this, &SkillView::hintLevelsRequested);
    stepsFlow->addWidget(levels);
    auto *custom = new designsystem::Pill(qs(l10n::tr("Tuỳ chỉnh dạng bài này")));
    custom->setLabelFont(12, QFont::Normal);
    connect(custom, &QAbstractButton::clicked, this, &SkillView::stepEditorRequested);
    stepsFlow->addWidget(custom);
    box->addWidget(steps);

    if (model_.trackRow) {
        auto *row = new QHBoxLayout;
        row->setSpacing(px(12, k));
        row->addWidget(new ThemedLabel(qs(l10n::tr("Lộ trình học")), ts(14, QFont::DemiBold)));
        QList<hqxthemekit::Segmented::Option> options;
        for (CurriculumTrack t : kCurriculumTracks)
            options.append({QVariant(int(t)), qs(trackLabel(t))});
        auto *tracks = new hqxthemekit::Segmented(options, QVariant(int(model_.track)));
        tracks->setObjectName("trackPicker");
        tracks->setAccessibleName(qs(l10n::tr("Lộ trình học")));
        connect(tracks, &hqxthemekit::Segmented::activated, this, [this](const QVariant &v) {
            emit trackChosen(static_cast<CurriculumTrack>(v.toInt()));
        });
        row->addWidget(tracks);
        row->addStretch(1);
        box->addLayout(row);
    }

    if (model_.sampleRow) {
        auto *sample = new QVBoxLayout;
        sample->setSpacing(px(8, k));
        auto *head = new QHBoxLayout;
        head->setSpacing(px(10, k));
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
        auto *card = new hqxthemekit::ThemedCard;
        auto *flow = new designsystem::FlowLayout(card, px(12, k));
        auto *summary = new QWidget;
        auto *col = new QVBoxLayout(summary);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(px(4, k));
        col->addWidget(new IconLabel("arrow.counterclockwise", qs(model_.reviewHeading),
                                     ts(14, QFont::DemiBold)));
        col->addWidget(
            new ThemedLabel(qs(model_.reviewCounts), ts(13, QFont::Normal, Token::textSecondary)));
        flow->addWidget(summary);
        if (model_.reviewDueButton) {
            auto *due = new designsystem::BigButton(qs(*model_.reviewDueButton), false);
            due->setObjectName("reviewDueButton");
            connect(due, &QAbstractButton::clicked, this, [this] { emit dueReviewRequested(20); });
            flow->addWidget(due);
        }
        auto *flexible = new designsystem::BigButton(qs(l10n::tr("Ôn linh hoạt…")), false);
        connect(flexible, &QAbstractButton::clicked, this, &SkillView::flexibleReviewRequested);
        flow->addWidget(flexible);
        box->addWidget(card);
    }

    auto *difficulty = new hqxthemekit::ThemedCard;
    auto *col = new QVBoxLayout(difficulty);
    col->setSpacing(px(8, k));
    auto *controls = new QWidget;
    auto *flow = new designsystem::FlowLayout(controls, px(12, k));
    flow->addWidget(new ThemedLabel(qs(l10n::tr("Mức độ khó")), ts(14, QFont::DemiBold)));
    QList<hqxthemekit::Segmented::Option> options;
    for (const auto &[value, label] : hintOptions())
        options.append({QVariant(value), qs(label)});
    auto *picker = new hqxthemekit::Segmented(options, QVariant(model_.difficulty));
    picker->setObjectName("hint-menu");
    picker->setAccessibleName(qs(l10n::tr("Mức độ khó")));
    connect(picker, &hqxthemekit::Segmented::activated, this,
            [this](const QVariant &v) { emit difficultyChosen(v.toInt()); });
    flow->addWidget(picker);
    col->addWidget(controls);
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
        if (section.heading)
            box->addWidget(new ThemedLabel(qs(*section.heading),
                                           ts(14, QFont::DemiBold, Token::textSecondary)));
        for (const LessonBlock &block : section.blocks) {
            auto *col = new QVBoxLayout;
            col->setSpacing(px(8, k));
            auto *head = new QHBoxLayout;
            head->setSpacing(px(10, k));
            head->addWidget(new hqxthemekit::ThemedBadge(qs(block.level)));
            auto *title = new ThemedLabel(
                qs(block.title), ts(17, QFont::DemiBold, Token::text, ThemeFontRole::title));
            head->addWidget(title, 1);
            BlockHeader header;
            header.count =
                new ThemedLabel(qs(block.countText), ts(12, QFont::Normal, Token::textSecondary));
            head->addWidget(header.count);
            header.bar = new hqxthemekit::ThemedProgressBar(block.done, block.shownAll, 6);
            header.bar->setFixedWidth(px(90, k));
            head->addWidget(header.bar);
            headers_.push_back(header);
            col->addLayout(head);
            auto *rows = new QVBoxLayout;
            rows->setSpacing(px(8, k));
            for (const UnitRow &row : block.rows)
                addRow(rows, row);
            col->addLayout(rows);
            box->addLayout(col);
        }
    }
}

} // namespace skillpage
