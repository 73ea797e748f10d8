/*
 * Shows the hint levels as a grid of titles, previews and checkboxes, and sends each switch change
 * straight to the coordinator. The sheet doesn't update itself after a click: the coordinator's
 * saveChanged signal leads to refresh, which builds a new view model from the stored preferences
 * and brings the widgets in line with it. While the levels stay the same the existing widgets are
 * updated in place; otherwise the grid is built again. The rows of the model and of the widgets
 * share one index.
 */
#include "Features/Study/Sheets/HintLevelsSheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Study/Sheets/SheetParts.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace studysheets {

using designsystem::Token;

namespace {

// Compares just the level numbers and their order, which decides whether the existing widgets
// still fit. Changed switches or previews don't count, as refresh can write those into the same
// row.
bool sameLevels(const std::vector<HintLevelRow> &a, const std::vector<HintLevelRow> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].config.level != b[i].config.level)
            return false;
    return true;
}

// The preview in the theme's monospaced body font.
QLabel *previewLabel(QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    new hqxthemekit::ThemeContextTracker(l, [l](hqxthemekit::ThemeContext *c) {
        l->setMinimumWidth(qRound(160 * c->uiScale()));
        l->setFont(c->sz(13, QFont::Normal, hqxthemekit::ThemeFontDesign::monospaced,
                         hqxthemekit::ThemeFontRole::body));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c->theme().color.textColor());
        l->setPalette(p);
    });
    return l;
}

} // namespace

HintLevelsSheet::HintLevelsSheet(std::shared_ptr<app::AppCoordinator> app,
                                 hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : SheetFrame(760, 24, engine, parent), app_(std::move(app)) {
    setObjectName(QStringLiteral("HintLevelsSheet"));
    model_ = buildHintLevels(app_->save().prefs.hintLevelsV2);
    setWindowTitle(qs(model_.title));

    auto *header = new QHBoxLayout;
    header->addWidget(label(model_.title, TextRole::title2, Token::text, this));
    header->addStretch(1);
    reset_ = button(l10n::tr("Về mặc định"), false, this);
    done_ = button(l10n::tr("Xong"), true, this);
    done_->setDefault(true);
    header->addWidget(reset_);
    header->addWidget(done_);
    column()->addLayout(header);
    connect(reset_, &QPushButton::clicked, this, [this] { app_->resetHintLevels(); });
    connect(done_, &QPushButton::clicked, this, [this] { app_->setShowHintLevels(false); });

    table_ = new hqxthemekit::ThemedCard(16, false, this);
    grid_ = new QGridLayout(table_);
    grid_->setHorizontalSpacing(pt(16));
    grid_->setVerticalSpacing(pt(14));
    column()->addWidget(table_);
    column()->addWidget(label(model_.caption, TextRole::caption, Token::textSecondary, this));

    rebuildTable();
    connect(app_.get(), &app::AppCoordinator::saveChanged, this, &HintLevelsSheet::refresh);
    shown_ = true;
    fitHeight();
}

// Empties the grid and fills it from model_, so model_ must be set first.
void HintLevelsSheet::rebuildTable() {
    // Later: a switch of the old table may be the sender of this change.
    while (QLayoutItem *item = grid_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, so the old widgets are hidden now to keep them
            // from showing beside the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the layout item to the caller; deleting it doesn't delete the widget it
        // held.
        delete item;
    }
    rows_.clear();
    int line = 0;
    for (size_t c = 0; c < model_.headers.size(); ++c)
        grid_->addWidget(label(model_.headers[c], TextRole::caption, Token::textSecondary, table_),
                         line, int(c), c >= 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    grid_->addWidget(new designsystem::Divider(table_), ++line, 0, 1, int(model_.headers.size()));
    for (size_t r = 0; r < model_.rows.size(); ++r) {
        const HintLevelRow &row = model_.rows[r];
        ++line;
        RowWidgets w;
        w.title = label(row.title, TextRole::calloutBold, Token::text, table_);
        grid_->addWidget(w.title, line, 0);
        w.preview = previewLabel(table_);
        w.preview->setText(qs(row.preview));
        grid_->addWidget(w.preview, line, 1);
        int column = 2;
        // Headings from column 2 on must follow the order of kHintSwitches, since the same column
        // number picks the heading used in the checkbox's name.
        for (const HintSwitch which : kHintSwitches) {
            QCheckBox *box = toggle(model_.headers[size_t(column)] + " " + row.title, table_);
            // Set before the connection is made, so showing the stored value isn't sent back as an
            // edit.
            box->setChecked(switchValue(row.config, which));
            // The row index is captured rather than the level, so each click starts from the
            // current model and keeps earlier switch changes.
            connect(box, &QCheckBox::toggled, this, [this, r, which](bool on) {
                if (r < model_.rows.size())
                    app_->updateHintLevelConfig(withSwitch(model_.rows[r].config, which, on));
            });
            grid_->addWidget(box, line, column++, Qt::AlignHCenter);
            w.switches.push_back(box);
        }
        grid_->addWidget(new designsystem::Divider(table_), ++line, 0, 1,
                         int(model_.headers.size()));
        rows_.push_back(std::move(w));
    }
    grid_->setColumnStretch(1, 1);
}

void HintLevelsSheet::refresh() {
    HintLevelsViewModel m = buildHintLevels(app_->save().prefs.hintLevelsV2);
    if (shown_ && m == model_)
        return;
    // Must be worked out before the new model replaces the old one.
    const bool sameRows = sameLevels(m.rows, model_.rows);
    model_ = std::move(m);
    if (!sameRows) {
        rebuildTable();
        fitHeight();
        return;
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        const HintLevelRow &row = model_.rows[r];
        rows_[r].title->setText(qs(row.title));
        rows_[r].preview->setText(qs(row.preview));
        for (size_t i = 0; i < rows_[r].switches.size(); ++i) {
            // setChecked emits toggled when the value changes; unblocked, this refresh would store
            // the level again.
            const QSignalBlocker quiet(rows_[r].switches[i]);
            rows_[r].switches[i]->setChecked(switchValue(row.config, kHintSwitches[i]));
        }
    }
}

} // namespace studysheets
