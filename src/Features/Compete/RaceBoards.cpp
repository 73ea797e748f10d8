#include "Features/Compete/RaceBoards.h"

#include "Features/Compete/RaceSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace features::compete {

using hqxthemekit::ThemeFontDesign;
using hqxthemekit::ThemeFontRole;

Ranking::Ranking(bool live, QWidget *parent) : ThemedWidget(parent), live_(live) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Ranking::setState(const RoomState &state, const std::optional<std::string> &me) {
    std::vector<RankingRow> rows = rankingRows(state, me, live_);
    if (rows == rows_)
        return;
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    if (resized)
        updateGeometry();
    update();
}

double Ranking::rowHeight() const {
    const QFontMetrics m(context()->sz(15, QFont::Bold, std::nullopt, ThemeFontRole::body));
    return m.height() + 10 * uiScale();
}

QSize Ranking::sizeHint() const {
    const double k = uiScale();
    const double h = rows_.empty() ? 0 : rows_.size() * rowHeight() + (rows_.size() - 1) * 6 * k;
    return {int(320 * k), int(std::ceil(h))};
}

void Ranking::paintEvent(QPaintEvent *) {
    const double k = uiScale();
    const auto &c = theme().color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = rowHeight();
    const QFont placeFont = context()->sz(15, QFont::Bold, std::nullopt, ThemeFontRole::body);
    const QFont scoreFont = context()->sz(15, QFont::DemiBold, std::nullopt, ThemeFontRole::body);
    const QFont small = context()->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body);
    const QFont iconFont = context()->sz(11, QFont::Normal, std::nullopt, ThemeFontRole::body);
    double y = 0;
    for (const RankingRow &row : rows_) {
        const QRectF box(0, y, width(), h);
        if (row.me) {
            QColor fill = c.accentColor();
            fill.setAlphaF(0.16f);
            const double r = std::min(theme().radius.chip, 10.0) * k;
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, r, r);
        }
        double x = 10 * k;
        const double right = width() - 10 * k;
        p.setPen(c.textColor());
        p.setFont(placeFont);
        p.drawText(QRectF(x, y, 26 * k, h), Qt::AlignLeft | Qt::AlignVCenter, row.place);
        x += 26 * k + 8 * k;
        if (row.arrow != 0) {
            drawSymbol(p, row.arrow > 0 ? "arrow.up" : "arrow.down",
                       row.arrow > 0 ? QStringLiteral("↑") : QStringLiteral("↓"),
                       QRectF(x, y, 12 * k, h), row.arrow > 0 ? c.positiveColor() : c.dangerColor(),
                       iconFont);
            x += 12 * k + 8 * k;
        }
        // Right side first: score, then progress or gain.
        p.setFont(scoreFont);
        p.setPen(c.textColor());
        const double scoreLeft = right - 60 * k;
        p.drawText(QRectF(scoreLeft, y, 60 * k, h), Qt::AlignRight | Qt::AlignVCenter, row.score);
        double nameRight = scoreLeft - 8 * k;
        if (live_) {
            const double barW = 80 * k, barH = 6 * k;
            const QRectF track(nameRight - barW, y + (h - barH) / 2, barW, barH);
            QColor t = c.textSecondaryColor();
            t.setAlphaF(0.2f);
            p.setPen(Qt::NoPen);
            p.setBrush(t);
            p.drawRoundedRect(track, barH / 2, barH / 2);
            p.setBrush(c.accentColor());
            p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(barW * row.progress, barH)), barH / 2,
                              barH / 2);
            nameRight = track.left() - 8 * k;
        } else if (!row.gain.isEmpty()) {
            p.setFont(small);
            p.setPen(c.positiveColor());
            const double w = QFontMetricsF(small).horizontalAdvance(row.gain);
            p.drawText(QRectF(nameRight - w, y, w, h), Qt::AlignRight | Qt::AlignVCenter, row.gain);
            nameRight -= w + 8 * k;
        }
        QFont nameFont = context()->sz(15, row.me ? QFont::Bold : QFont::Normal, std::nullopt,
                                       ThemeFontRole::body);
        p.setFont(nameFont);
        p.setPen(c.textColor());
        double nameWidth = nameRight - x;
        if (row.offline)
            nameWidth -= 20 * k;
        const QString name =
            QFontMetricsF(nameFont).elidedText(row.name, Qt::ElideRight, std::max(0.0, nameWidth));
        p.drawText(QRectF(x, y, std::max(0.0, nameWidth), h), Qt::AlignLeft | Qt::AlignVCenter,
                   name);
        if (row.offline) {
            const double nx = x + QFontMetricsF(nameFont).horizontalAdvance(name) + 8 * k;
            drawSymbol(p, "wifi.slash", QStringLiteral("⊘"), QRectF(nx, y, 12 * k, h),
                       c.textSecondaryColor(), iconFont);
        }
        y += h + 6 * k;
    }
}

Podium::Podium(QWidget *parent) : ThemedWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Podium::setPlayers(const std::vector<RoomState::Player> &ranked) {
    std::vector<PodiumPlace> places = podiumPlaces(ranked);
    if (places == places_)
        return;
    places_ = std::move(places);
    updateGeometry();
    update();
}

QSize Podium::sizeHint() const {
    const double k = uiScale();
    const QFontMetrics name(context()->sz(16, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    const QFontMetrics score(context()->sz(14, QFont::Normal, std::nullopt, ThemeFontRole::body));
    const double w = places_.size() * 140 * k + std::max<int>(0, int(places_.size()) - 1) * 14 * k;
    return {int(w), int(name.height() + score.height() + 12 * k + 150 * k)};
}

void Podium::paintEvent(QPaintEvent *) {
    const double k = uiScale();
    const auto &c = theme().color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = context()->sz(16, QFont::DemiBold, std::nullopt, ThemeFontRole::body);
    const QFont scoreFont = context()->sz(14, QFont::Normal, std::nullopt, ThemeFontRole::body);
    const QFont placeFont = context()->sz(34, QFont::Bold, std::nullopt, ThemeFontRole::title);
    const double total =
        places_.size() * 140 * k + std::max<int>(0, int(places_.size()) - 1) * 14 * k;
    double x = (width() - total) / 2;
    const double bottom = height();
    const double nameH = QFontMetricsF(nameFont).height();
    const double scoreH = QFontMetricsF(scoreFont).height();
    for (const PodiumPlace &place : places_) {
        const double blockH = place.height * k;
        const QRectF block(x, bottom - blockH, 140 * k, blockH);
        const QColor fill = place.index == 0   ? c.accentColor()
                            : place.index == 1 ? c.secondaryAccentColor()
                                               : c.surfaceAltColor();
        const QColor number = place.index == 2 ? c.textColor() : c.onAccentColor();
        const double r = std::min(theme().radius.button, 12.0) * k;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(block, r, r);
        p.setFont(placeFont);
        p.setPen(number);
        p.drawText(block, Qt::AlignCenter, QString::number(place.index + 1));
        const double scoreTop = block.top() - 6 * k - scoreH;
        p.setFont(scoreFont);
        p.setPen(c.textSecondaryColor());
        p.drawText(QRectF(x, scoreTop, 140 * k, scoreH), Qt::AlignCenter, place.score);
        p.setFont(nameFont);
        p.setPen(c.textColor());
        const QString name =
            QFontMetricsF(nameFont).elidedText(place.name, Qt::ElideRight, 140 * k);
        p.drawText(QRectF(x, scoreTop - 6 * k - nameH, 140 * k, nameH), Qt::AlignCenter, name);
        x += 140 * k + 14 * k;
    }
}

} // namespace features::compete
