/*
 * Paints the players of a room as pill-shaped chips and keeps them in step with each new player
 * list. setPlayers compares the sorted pids of the old and new lists to decide whether the chips
 * can stay, then hands each chip its player by position. setPlayer asks a chip to repaint only
 * when its data differ, and a name is measured with the same font and widths it is painted with.
 */
#include "Features/Compete/PlayerChips.h"

#include "Features/Compete/RaceSymbols.h"
#include "Features/Compete/RaceViewModels.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace features::compete {

using hqxthemekit::ThemeFontRole;

PlayerChip::PlayerChip(QWidget *parent) : ThemedWidget(parent) {}

void PlayerChip::setPlayer(const kqcompete::RoomState::Player &player, bool me) {
    if (player_ == player && me_ == me)
        return;
    player_ = player;
    me_ = me;
    update();
}

QSize PlayerChip::sizeHint() const {
    const double k = uiScale();
    // Measured in bold whoever the player is, so the learner's own chip is as tall as the rest.
    const QFontMetrics m(context()->sz(15, QFont::Bold, std::nullopt, ThemeFontRole::body));
    return {int(170 * k), int(m.height() + 16 * k)};
}

QFont PlayerChip::nameFont() const {
    return context()->sz(15, me_ ? QFont::Bold : QFont::Normal, std::nullopt, ThemeFontRole::body);
}

// Left inset 12, dot 8, gap 6 and right inset 12, as paintEvent steps them; a host also gives up
// 20 for the crown and its gap. At scale 1 a chip 170 wide leaves 132 for the name, or 112 for a
// host.
double PlayerChip::nameRoom() const {
    const double k = uiScale();
    const double crown = player_.host ? 14 * k + 6 * k : 0;
    return std::max(0.0, width() - 12 * k - (12 * k + 8 * k + 6 * k) - crown);
}

QString PlayerChip::shownName() const {
    return QFontMetricsF(nameFont())
        .elidedText(QString::fromStdString(player_.name), Qt::ElideRight, nameRoom());
}

void PlayerChip::paintEvent(QPaintEvent *) {
    const double k = uiScale();
    const auto &c = theme().color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = std::max(0.7 * theme().border.width, 0.8);
    // Inset by half the pen, so the outline is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const double r = std::min(chipRadius(theme().radius.pill, k), box.height() / 2);
    p.setPen(QPen(c.borderColor(), stroke));
    p.setBrush(c.surfaceAltColor());
    p.drawRoundedRect(box, r, r);

    double x = 12 * k;
    const double cy = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(player_.online ? c.positiveColor() : c.textSecondaryColor());
    p.drawEllipse(QPointF(x + 4 * k, cy), 4 * k, 4 * k);
    x += 8 * k + 6 * k;

    const QFont font = nameFont();
    const QFont crownFont = context()->sz(12, QFont::Normal, std::nullopt, ThemeFontRole::body);
    const QString name = shownName();
    p.setFont(font);
    p.setPen(c.textColor());
    p.drawText(QRectF(x, 0, nameRoom(), height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (player_.host) {
        const double nx = x + QFontMetricsF(font).horizontalAdvance(name) + 6 * k;
        drawSymbol(p, "crown.fill", QStringLiteral("♛"), QRectF(nx, 0, 14 * k, height()),
                   c.warningColor(), crownFont);
    }
}

PlayerChips::PlayerChips(QWidget *parent)
    : ThemedWidget(parent), grid_(new AdaptiveGridLayout(this)) {
    themeChanged();
}

void PlayerChips::themeChanged() {
    const double k = uiScale();
    grid_->setSpec({170 * k, 10 * k, 900 * k});
}

void PlayerChips::setPlayers(const std::vector<kqcompete::RoomState::Player> &players,
                             const std::optional<std::string> &me) {
    std::vector<std::string> now, before;
    for (const auto &p : players)
        now.push_back(p.pid);
    for (const PlayerChip *chip : chips_)
        before.push_back(chip->player().pid);
    // With sorted pids a mere change of order keeps the chips; someone joining or leaving rebuilds
    // them all.
    std::sort(now.begin(), now.end());
    std::sort(before.begin(), before.end());
    if (now != before || players.size() != chips_.size()) {
        for (PlayerChip *chip : chips_)
            delete chip;
        chips_.clear();
        for (std::size_t i = 0; i < players.size(); ++i) {
            auto *chip = new PlayerChip(this);
            grid_->addWidget(chip);
            chips_.push_back(chip);
        }
    }
    // Chips go by position, so after a reorder a chip may show another player; without me none is
    // bold.
    for (std::size_t i = 0; i < players.size(); ++i)
        chips_[i]->setPlayer(players[i], me && *me == players[i].pid);
}

} // namespace features::compete
