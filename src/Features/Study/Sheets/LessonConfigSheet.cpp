/*
 * Edits the step table of one lesson kind through a working copy, rows_. A control changes its row
 * through edit, and showRows then builds the view model again and writes it back into the
 * controls. Switching the kind or resetting it replaces the working copy with the coordinator's
 * table, and saving hands the copy back before the sheet is closed. Row r of rows_, of the model
 * and of the widgets is the same row, which is why the handlers capture just an index.
 */
#include "Features/Study/Sheets/LessonConfigSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/PlantTreeIcon.h"
#include "DesignSystem/SystemIcons.h"
#include "Features/Study/Sheets/SheetParts.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace studysheets {

using designsystem::Token;
using masteryv2::LessonStepRow;

namespace {

// The "always on" mark of the English typing step.
QLabel *alwaysOn(QWidget *parent) {
    auto *mark = new QLabel(parent);
    mark->setAccessibleName(qs(l10n::tr("Gõ tiếng Anh")));
    new hqxthemekit::ThemeContextTracker(mark, [mark](hqxthemekit::ThemeContext *c) {
        mark->setPixmap(designsystem::SystemIcons::pixmap(
            QStringLiteral("checkmark.square.fill"), qRound(16 * c->uiScale()),
            c->theme().color.positiveColor(), mark->devicePixelRatioF()));
    });
    return mark;
}

} // namespace

// app is moved from in the initialiser list, so later initialisers read app_. This relies on the
// header declaring app_, kind_ and rows_ in that order, as members are initialised in declaration
// order.
LessonConfigSheet::LessonConfigSheet(std::shared_ptr<app::AppCoordinator> app,
                                     hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : SheetFrame(900, 24, engine, parent), app_(std::move(app)), kind_(app_->lessonConfigSkill()),
      rows_(app_->stepTable(kind_)) {
    setObjectName(QStringLiteral("LessonConfigSheet"));
    model_ = buildLessonConfig(kind_, rows_);
    setWindowTitle(qs(model_.title));

    auto *header = new QHBoxLayout;
    header->setSpacing(pt(12));
    header->addWidget(label(model_.title, TextRole::title2, Token::text, this));
    header->addStretch(1);
    reset_ = button(l10n::tr("Về mặc định của dạng bài"), false, this);
    save_ = button(l10n::tr("Lưu"), true, this);
    save_->setDefault(true);
    header->addWidget(reset_);
    header->addWidget(save_);
    column()->addLayout(header);
    connect(reset_, &QPushButton::clicked, this, &LessonConfigSheet::resetKind);
    connect(save_, &QPushButton::clicked, this, &LessonConfigSheet::saveAndClose);

    auto *kindRow = new QHBoxLayout;
    kindRow->setSpacing(pt(10));
    kindRow->addWidget(label(l10n::tr("Dạng bài:"), TextRole::body, Token::textSecondary, this));
    // Starts without segments; showRows fills in the kinds and the selection.
    kinds_ = new hqxthemekit::Segmented({}, {}, this);
    kinds_->setAccessibleName(qs(l10n::tr("Dạng bài")));
    kindRow->addWidget(kinds_);
    kindRow->addStretch(1);
    column()->addLayout(kindRow);
    connect(kinds_, &hqxthemekit::Segmented::activated, this, [this](const QVariant &v) {
        // The value sent is a position in model_.kinds, not a kind key. A negative one turns into
        // a huge size_t and fails the range check.
        const size_t index = size_t(v.toInt());
        if (index < model_.kinds.size())
            selectKind(model_.kinds[index].value);
    });

    table_ = new hqxthemekit::ThemedCard(14, false, this);
    grid_ = new QGridLayout(table_);
    grid_->setHorizontalSpacing(pt(14));
    grid_->setVerticalSpacing(pt(10));
    column()->addWidget(table_);

    auto *notes = new QHBoxLayout;
    notes->setSpacing(pt(12));
    for (const auto &[title, body] : model_.notes) {
        auto *card = new hqxthemekit::ThemedCard(10, false, this);
        auto *text = new QVBoxLayout(card);
        text->setSpacing(pt(4));
        text->addWidget(label(title, TextRole::calloutBold, Token::text, card));
        auto *bodyLabel = label(body, TextRole::caption, Token::textSecondary, card);
        bodyLabel->setWordWrap(true);
        text->addWidget(bodyLabel);
        // The stretch takes up the spare height, keeping the text of a shorter note at the top of
        // its card.
        text->addStretch(1);
        // Without an alignment each card takes the row's height: the three stand equally tall.
        card->setObjectName(QStringLiteral("noteCard"));
        notes->addWidget(card, 1);
    }
    column()->addLayout(notes);

    // The explicit build matters for an empty table: showRows would find zero rows matching zero
    // widgets and never create the headings.
    rebuildTable();
    showRows();
}

// Creates the controls without their values, so showRows must fill them afterwards. It reads
// model_, which must already hold the new rows.
void LessonConfigSheet::rebuildTable() {
    // Later: a control of the old table may be the sender of this change.
    while (QLayoutItem *item = grid_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // The old widgets live until the event loop deletes them, so they are hidden to keep
            // them from showing beside the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    rowWidgets_.clear();
    const int columns = int(model_.headers.size());
    int line = 0;
    // A step's heading wraps under its column rather than widen the table past the window.
    for (int c = 0; c < columns; ++c) {
        auto *heading =
            label(model_.headers[size_t(c)], TextRole::captionBold, Token::text, table_);
        if (c >= 1) {
            heading->setWordWrap(true);
            heading->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        }
        grid_->addWidget(heading, line, c, c >= 1 ? Qt::Alignment() : Qt::AlignLeft);
    }
    grid_->addWidget(new designsystem::Divider(table_), ++line, 0, 1, columns);
    for (size_t r = 0; r < model_.rows.size(); ++r) {
        const StepRowView &row = model_.rows[r];
        if (r > 0)
            grid_->addWidget(new designsystem::Divider(table_), ++line, 0, 1, columns);
        ++line;
        auto *first = new QWidget(table_);
        auto *firstLine = new QHBoxLayout(first);
        firstLine->setContentsMargins(0, 0, 0, 0);
        firstLine->setSpacing(pt(8));
        firstLine->addWidget(
            new designsystem::PlantTreeIcon(row.mastery, pt(20), pt(26), false, first));
        firstLine->addWidget(label(row.title, TextRole::calloutBold, Token::text, first));
        firstLine->addStretch(1);
        grid_->addWidget(first, line, 0);

        RowWidgets w;
        w.hint = new QComboBox(table_);
        w.hint->setFixedWidth(pt(140));
        w.hint->setAccessibleName(qs(model_.headers[1] + " · " + row.title));
        // activated fires for a user's choice and not when the index is set in code, so filling
        // the box doesn't count as an edit.
        connect(w.hint, &QComboBox::activated, this, [this, r](int index) {
            if (index >= 0 && size_t(index) < model_.hintLevels.size())
                edit(r, [&](LessonStepRow &x) {
                    x.hintLevel = model_.hintLevels[size_t(index)].value;
                });
        });
        grid_->addWidget(w.hint, line, 1, Qt::AlignHCenter);
        grid_->addWidget(alwaysOn(table_), line, 2, Qt::AlignHCenter);
        // One helper serves the three on/off steps: the member pointer says which field of the row
        // to write, and the column gives both the place and the heading used in the accessible
        // name.
        const auto addToggle = [&](int column, bool LessonStepRow::*field) {
            QCheckBox *box = toggle(model_.headers[size_t(column)] + " · " + row.title, table_);
            // r and field are captured by value because this handler outlives the loop and
            // addToggle. The inner lambda may capture by reference, since edit runs it before
            // returning.
            connect(box, &QCheckBox::toggled, this, [this, r, field](bool on) {
                edit(r, [&](LessonStepRow &x) { x.*field = on; });
            });
            grid_->addWidget(box, line, column, Qt::AlignHCenter);
            return box;
        };
        w.readWord = addToggle(3, &LessonStepRow::readWord);
        w.typeMeaning = addToggle(4, &LessonStepRow::typeMeaning);
        w.quiz = addToggle(5, &LessonStepRow::quiz);
        w.reps = new QComboBox(table_);
        w.reps->setFixedWidth(pt(82));
        w.reps->setAccessibleName(qs(model_.headers[6] + " · " + row.title));
        connect(w.reps, &QComboBox::activated, this, [this, r](int index) {
            if (index >= 0 && size_t(index) < model_.repetitions.size())
                edit(r,
                     [&](LessonStepRow &x) { x.reps = model_.repetitions[size_t(index)].value; });
        });
        grid_->addWidget(w.reps, line, 6, Qt::AlignHCenter);
        rowWidgets_.push_back(w);
    }
}

// Changes one row of the working copy and shows the table again; nothing reaches the coordinator
// here. A row index past the end is ignored.
void LessonConfigSheet::edit(size_t row, const std::function<void(LessonStepRow &)> &change) {
    if (row >= rows_.size())
        return;
    change(rows_[row]);
    showRows();
}

void LessonConfigSheet::showRows() {
    LessonConfigViewModel m = buildLessonConfig(kind_, rows_);
    // Widgets are reused when the row count is unchanged: going from five rows to another five
    // just writes new values, while five to four builds the grid again.
    const bool rebuild = m.rows.size() != rowWidgets_.size();
    // Must come before rebuildTable, which creates its rows from model_.
    model_ = std::move(m);
    if (rebuild)
        rebuildTable();
    showOptions(kinds_, labelsOf(model_.kinds), indexOf(model_.kinds, model_.kind));
    for (size_t r = 0; r < rowWidgets_.size(); ++r) {
        const StepRowView &row = model_.rows[r];
        RowWidgets &w = rowWidgets_[r];
        showOptions(w.hint, labelsOf(model_.hintLevels), indexOf(model_.hintLevels, row.hintLevel));
        for (auto [box, on] :
             {std::pair{w.readWord, row.readWord}, std::pair{w.typeMeaning, row.typeMeaning},
              std::pair{w.quiz, row.quiz}}) {
            // Without the blocker a changed checkbox would emit toggled and call edit, which would
            // enter showRows again in the middle of this loop.
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }
        // A disabled quiz box still shows the row's value.
        w.quiz->setEnabled(row.quizEnabled);
        showOptions(w.reps, labelsOf(model_.repetitions), indexOf(model_.repetitions, row.reps));
    }
    fitHeight();
}

void LessonConfigSheet::selectKind(const std::string &kind) {
    // kind may refer to a string inside model_.kinds, which showRows replaces. It is copied first
    // and kind_ is used from here on.
    kind_ = kind;
    rows_ = app_->stepTable(kind_);
    showRows();
}

void LessonConfigSheet::resetKind() {
    app_->resetStepTable(kind_);
    // The rows are read again after the reset, so unsaved edits of this kind are dropped along
    // with its stored table.
    rows_ = app_->stepTable(kind_);
    showRows();
}

void LessonConfigSheet::saveAndClose() {
    // Stores just the kind now shown, and does so before the coordinator is told to close the
    // sheet.
    app_->saveStepTable(rows_, kind_);
    app_->setShowLessonConfig(false);
}

} // namespace studysheets
