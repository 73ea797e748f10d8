/*
 * Builds the statistics overview as one column of cards from a StatsViewModel. setModel() stores
 * the model and rebuild() replaces the whole column; a change of the theme context also leads to
 * rebuild(), since spacings, fixed sizes and chart colours are computed while building. The card
 * methods read model_ and return widgets without a parent, which take their place when added to a
 * layout. Where the number of columns depends on the width, the choice is left to a function that
 * the grid calls with the width at hand.
 */
#include "Features/Stats/StatsOverview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "DesignSystem/AdaptiveGridLayout.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/FirstFit.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Stats/StatsCards.h"
#include "Features/Stats/StatsCharts.h"
#include "Features/Views/NotMeasured.h"
#include "Features/Views/Placeholder.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"

namespace features::stats {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::clearLayout;
using designsystem::px;
using designsystem::qs;

using designsystem::body;

TextStyle title(double size, QFont::Weight weight, Token color = Token::text) {
    return {size, weight, ThemeFontRole::title, color};
}

// Returns 0 for an empty list, so the callers' std::max falls back on their fixed minimum.
double widest(const std::vector<QWidget *> &widgets) {
    int w = 0;
    for (QWidget *widget : widgets)
        w = std::max(w, widget->sizeHint().width());
    return w;
}

// An undecorated card with a column of the given spacing.
std::pair<hqxthemekit::ThemedCard *, QVBoxLayout *> card(double k, double spacing = 10) {
    // The card owns its layout but has no parent itself. The caller has to add it to a layout or
    // return it to someone who does.
    auto *c = new hqxthemekit::ThemedCard(16, false);
    auto *box = new QVBoxLayout(c);
    box->setSpacing(px(spacing, k));
    return {c, box};
}

ThemedLabel *sectionTitle(const std::string &text) {
    return new ThemedLabel(qs(text), title(15, QFont::DemiBold));
}

// The flame before the streak, in the accent colour while the streak lasts.
class Flame : public QWidget {
public:
    Flame(bool lit, double k) : lit_(lit) {
        const int side = px(26, k);
        setFixedSize(side, side);
        // Besides asking for a repaint, this callback is the only place that sets color_, which
        // paintEvent() needs to tint the icon.
        new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
            color_ = lit_ ? c->theme().color.accentColor() : c->theme().color.textSecondaryColor();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // The pixel ratio is passed along so that the icon is rendered for the screen's real
        // resolution and stays sharp on dense displays.
        p.drawPixmap(0, 0,
                     designsystem::SystemIcons::pixmap(QStringLiteral("flame"), width(), color_,
                                                       devicePixelRatioF()));
    }

private:
    bool lit_;
    QColor color_;
};

// One of the hardest phrases: on one line where it fits, else its detail on a line of its own;
// a text too long for the card wraps rather than being cut.
QWidget *hardestRow(const HardestRow &row, double k) {
    // These are functions and not labels because both alternatives below show the same three
    // texts, and a widget can sit in only one of them.
    const auto en = [&] { return new ThemedLabel(qs(row.en), body(15, QFont::Medium)); };
    const auto vi = [&] {
        return new ThemedLabel(qs(row.vi), body(13, QFont::Normal, Token::textSecondary));
    };
    const auto detail = [&] {
        return new ThemedLabel(qs(row.detail), body(12, QFont::Normal, Token::textSecondary));
    };
    auto *fit = new designsystem::FirstFit;
    fit->setObjectName("hardestRow");
    auto *oneLine = new QWidget;
    auto *line = new QHBoxLayout(oneLine);
    line->setContentsMargins(0, 0, 0, 0);
    // The labels of this version do not wrap, so its width hint covers the full texts and tells
    // whether they fit.
    line->addWidget(en(), 0, Qt::AlignVCenter);
    line->addWidget(vi(), 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(detail(), 0, Qt::AlignVCenter);
    // The order matters: the one-line version has to come first to be preferred, and the wrapping
    // version is the fallback.
    fit->addAlternative(oneLine);
    auto *twoLines = new QWidget;
    auto *column = new QVBoxLayout(twoLines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(2, k));
    auto *first = new QHBoxLayout;
    ThemedLabel *phrase = en();
    ThemedLabel *meaning = vi();
    for (ThemedLabel *text : {phrase, meaning}) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    first->addWidget(phrase);
    // The stretch gives the spare width to the meaning, so the phrase stays close to its own width
    // and the meaning wraps in what is left.
    first->addWidget(meaning, 1);
    column->addLayout(first);
    ThemedLabel *below = detail();
    below->setWordWrap(true);
    column->addWidget(below);
    fit->addAlternative(twoLines);
    return fit;
}

} // namespace

StatsOverview::StatsOverview(QWidget *parent) : QWidget(parent), box_(new QVBoxLayout(this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *) {
        // Before the first setModel() there is nothing to show, so a context change must not build
        // cards from a default model.
        if (built_)
            rebuild();
    });
}

// An equal model keeps the widgets as they are, which saves the work and avoids a flicker. The
// test of built_ is needed because the first model may equal the default one, and the column would
// then never be built.
void StatsOverview::setModel(const StatsViewModel &model) {
    if (built_ && model == model_)
        return;
    model_ = model;
    rebuild();
}

void StatsOverview::rebuild() {
    built_ = true;
    const double k = hqxthemekit::ThemeContext::of(this)->uiScale();
    // Painting is held back until the column is complete, so the half-built state is not seen.
    // Each path through this method has to reach the matching call at the end.
    setUpdatesEnabled(false);
    clearLayout(box_);
    box_->setSpacing(px(18, k));
    box_->addWidget(tiles(k));
    box_->addWidget(cardsRow(k));
    box_->addWidget(charts(k));
    box_->addWidget(tableCard(k));
    box_->addWidget(calendarCard(k));
    box_->addWidget(hardestCard(k));
    box_->addStretch(1);
    setUpdatesEnabled(true);
}

QWidget *StatsOverview::tiles(double k) {
    auto *host = new QWidget;
    host->setObjectName("statsTiles");
    std::vector<QWidget *> cards;
    for (const StatTile &tile : model_.tiles) {
        auto [c, box] = card(k, 4);
        box->addWidget(
            new ThemedLabel(qs(tile.title), body(13, QFont::Normal, Token::textSecondary)));
        auto *value = new ThemedLabel(qs(tile.value), title(22, QFont::Bold));
        // Called for each tile, with the flag telling whether its value is missing a measurement.
        appviews::readNotMeasured(value, tile.unmeasured);
        box->addWidget(value);
        cards.push_back(c);
    }
    // Four in a row when each gets at least 130 points and its texts, else two columns. The
    // texts are measured when laid out, in the fonts of the context the tiles stand in.
    const double gap = 14 * k;
    // The function outlives this method, so it captures copies: the scale, the gap and the list of
    // card pointers, which is complete by now. The pointers are good as long as the cards stay in
    // the host. At k = 1, four cards of 130 with three gaps of 14 take 562 pixels.
    auto *grid = new designsystem::AdaptiveGridLayout(
        [=](double w) {
            return designsystem::firstFitColumns(w, std::max(130 * k, widest(cards)), gap, {4, 2});
        },
        px(14, k), px(14, k), host);
    grid->setContentsMargins(0, 0, 0, 0);
    for (QWidget *c : cards)
        grid->addWidget(c);
    return host;
}

QWidget *StatsOverview::cardsRow(double k) {
    auto *host = new QWidget;
    QWidget *week = weekCard(k);
    QWidget *health = healthCard(k);
    // Unlike the tiles, the two cards are measured once, here, so the grid works with a fixed
    // number until the next rebuild. At k = 1 and with narrow texts, two cards of 360 and a gap of
    // 14 take 734 pixels; below that they stand one above the other.
    const double least = std::max(360 * k, widest({week, health}));
    const double gap = 14 * k;
    auto *grid = new designsystem::AdaptiveGridLayout(
        [=](double w) {
            return designsystem::firstFitColumns(w, least, gap, {2, 1});
        },
        px(14, k), px(14, k), host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(week);
    grid->addWidget(health);
    return host;
}

QWidget *StatsOverview::weekCard(double k) {
    const WeekCardModel &m = model_.week;
    auto [c, box] = card(k, 12);
    c->setObjectName("weekCard");
    auto *header = new QHBoxLayout;
    header->setSpacing(px(10, k));
    header->addWidget(new Flame(m.flameLit, k));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new ThemedLabel(qs(m.streakText), title(18, QFont::Bold)));
    lines->addWidget(
        new ThemedLabel(qs(m.goalText), body(12, QFont::Normal, Token::textSecondary)));
    header->addLayout(lines);
    header->addStretch(1);
    box->addLayout(header);
    box->addWidget(new WeekRow(m.cells));
    // Takes up spare height at the bottom, so the content stays at the top when the card is made
    // taller than it needs, for instance beside a taller neighbour.
    box->addStretch(1);
    return c;
}

QWidget *StatsOverview::healthCard(double k) {
    const HealthCardModel &m = model_.health;
    auto [c, box] = card(k, 12);
    c->setObjectName("healthCard");
    auto *header = new QHBoxLayout;
    header->addWidget(new ThemedLabel(qs(m.title), title(15, QFont::DemiBold)), 0,
                      Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(
        new ThemedLabel(qs(m.baseSpeedText), body(12, QFont::Normal, Token::textSecondary)), 0,
        Qt::AlignBaseline);
    box->addLayout(header);
    // Rings in a row when they fit (each at least 150 and its text, measured when laid out),
    // else one under another.
    auto *rings = new QWidget;
    // Shared and not copied, because the function below is created while the list is still empty.
    // It has to see the entries that the loop adds afterwards; a copy would measure nothing and
    // use the 150-point minimum alone.
    auto entries = std::make_shared<std::vector<QWidget *>>();
    auto *grid = new designsystem::AdaptiveGridLayout(
        [=](double w) {
            // At k = 1, three entries of 150 with two gaps of 22 take 494 pixels. The sideways gap
            // is 22, but entries placed one under another are only 10 apart.
            return designsystem::firstFitColumns(w, std::max(150 * k, widest(*entries)), 22 * k,
                                                 {3, 1});
        },
        px(22, k), px(10, k), rings);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const Ring &ring : m.rings) {
        auto *entry = new QWidget;
        // The entry carries the same accessible text as the ring inside it, so the ring and its
        // label are also described as one unit.
        entry->setAccessibleName(qs(ring.accessibleText));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(px(10, k));
        row->addWidget(new HealthRing(ring));
        auto *label =
            new ThemedLabel(qs(ring.label), body(13, QFont::Normal, Token::textSecondary));
        row->addWidget(label);
        row->addStretch(1);
        grid->addWidget(entry);
        entries->push_back(entry);
    }
    box->addWidget(rings);
    // The line is optional; without it no empty label is added, which would leave an extra gap
    // under the rings.
    if (m.confusionLine) {
        auto *line =
            new ThemedLabel(qs(*m.confusionLine), body(12, QFont::Normal, Token::textSecondary));
        line->setWordWrap(true);
        box->addWidget(line);
    }
    box->addStretch(1);
    return c;
}

QWidget *StatsOverview::charts(double k) {
    // One placeholder stands for both chart cards and the legend, with the height of a single
    // chart.
    if (!model_.showCharts) {
        auto *empty = new appviews::Placeholder(qs(l10n::tr("Chưa có lượt học")),
                                                qs(l10n::tr("Gõ xong một unit để thấy biểu đồ.")));
        empty->setObjectName("chartsPlaceholder");
        empty->setFixedHeight(px(200, k));
        return empty;
    }
    // Taken from this widget, because the host made below has no parent yet and so no place in the
    // tree to take a theme from. The charts copy their colours from it now.
    const auto &theme = hqxthemekit::ThemeContext::of(this)->theme();
    auto *host = new QWidget;
    host->setObjectName("charts");
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(18, k));
    {
        auto [c, box] = card(k);
        box->addWidget(sectionTitle(l10n::tr("Phút học mỗi ngày")));
        box->addWidget(minutesChart(model_.chart, theme, k));
        column->addWidget(c);
    }
    {
        auto [c, box] = card(k);
        box->addWidget(sectionTitle(model_.metricTitle));
        box->addWidget(metricChart(model_.chart, model_.speaking, theme, k));
        // The legend gets the same `speaking` flag as the chart above it, so the speed entry is
        // left out exactly when the speed line is.
        box->addWidget(metricLegend(model_.speaking, k));
        column->addWidget(c);
    }
    return host;
}

QWidget *StatsOverview::tableCard(double k) {
    const StatsTable &t = model_.table;
    auto [c, box] = card(k);
    c->setObjectName("tableCard");
    box->addWidget(sectionTitle(t.title));
    // An empty table shows only its title and one sentence, without the column headers.
    if (t.rows.empty()) {
        box->addWidget(
            new ThemedLabel(qs(t.emptyText), body(13, QFont::Normal, Token::textSecondary)));
        return c;
    }
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(px(22, k));
    grid->setVerticalSpacing(px(8, k));
    // The model has to supply five headers, five texts in each row and one speedUnmeasured flag
    // per row, since the loops index them by these fixed numbers.
    for (int col = 0; col < 5; ++col)
        grid->addWidget(new ThemedLabel(qs(t.headers[std::size_t(col)]),
                                        body(12, QFont::Normal, Token::textSecondary)),
                        0, col, Qt::AlignLeft);
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        for (int col = 0; col < 5; ++col) {
            const std::string &text = t.rows[r][std::size_t(col)];
            auto *cell =
                new ThemedLabel(qs(text), body(14, col == 0 ? QFont::Medium : QFont::Normal));
            // Column 3 holds the speed, so only that cell can be marked as not measured, by its
            // own row's flag.
            appviews::readNotMeasured(cell, col == 3 && t.speedUnmeasured[r]);
            // Grid row 0 holds the headers, so table row r goes to grid row r + 1.
            grid->addWidget(cell, int(r) + 1, col, Qt::AlignLeft);
        }
    // Column 5 is empty and takes the spare width, so the five real columns stay together at the
    // left instead of spreading over the card.
    grid->setColumnStretch(5, 1);
    box->addLayout(grid);
    return c;
}

QWidget *StatsOverview::calendarCard(double k) {
    const CalendarModel &m = model_.calendar;
    auto [c, box] = card(k);
    c->setObjectName("calendarCard");
    box->addWidget(new ThemedLabel(qs(m.title), title(15, QFont::DemiBold)));
    // The heatmap's size policy is fixed, so it keeps the size its weeks need however wide the
    // card becomes. The note below wraps instead.
    box->addWidget(new Heatmap(m.weeks));
    auto *note = new ThemedLabel(qs(m.note), body(12, QFont::Normal, Token::textSecondary));
    note->setWordWrap(true);
    box->addWidget(note);
    return c;
}

QWidget *StatsOverview::hardestCard(double k) {
    auto [c, box] = card(k);
    c->setObjectName("hardestCard");
    box->addWidget(sectionTitle(l10n::tr("Cụm hay sai nhất")));
    if (model_.hardest.empty())
        box->addWidget(new ThemedLabel(qs(l10n::tr("Chưa có cụm nào gõ sai.")),
                                       body(13, QFont::Normal, Token::textSecondary)));
    for (const HardestRow &row : model_.hardest)
        box->addWidget(hardestRow(row, k));
    // The buttons do not depend on the phrases above: a review can be offered even when the list
    // is empty.
    const ReviewButtons &b = model_.review;
    // The row is made only when at least one button exists, since an empty row would still add
    // spacing to the card.
    if (b.group || b.due || b.flexible) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(px(10, k));
        auto add = [&](const std::string &text, const char *name, bool primary,
                       void (StatsOverview::*signal)()) {
            auto *button = new designsystem::BigButton(qs(text), primary);
            button->setObjectName(name);
            // Connects the click straight to one of this widget's signals, so the overview starts
            // no review itself and leaves that to whoever listens.
            connect(button, &QAbstractButton::clicked, this, signal);
            buttons->addWidget(button);
        };
        if (b.group)
            add(*b.group, "groupReviewButton", false, &StatsOverview::groupReviewRequested);
        if (b.due)
            add(*b.due, "dueReviewButton", true, &StatsOverview::dueReviewRequested);
        if (b.flexible)
            add(*b.flexible, "flexibleReviewButton", false,
                &StatsOverview::flexibleReviewRequested);
        buttons->addStretch(1);
        box->addLayout(buttons);
    }
    return c;
}

} // namespace features::stats
