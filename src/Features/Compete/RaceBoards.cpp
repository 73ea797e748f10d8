/*
 * Paints the ranked rows of a race and the blocks of its leading players. Each setter turns the
 * room's data into view-model rows, compares them with the rows held and returns early when they
 * are equal; otherwise it stores them and asks for a repaint. Painting therefore works from the
 * stored rows, the theme and the widget's present size. In Ranking one layout routine serves both
 * the painting and the reported names, so the two agree. Lengths are in points times uiScale, and
 * the fixed vertical policy makes sizeHint decide the height.
 */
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
    // Taken before rows_ is overwritten. The height follows the number of rows alone, so a changed
    // score or name needs a repaint but no new layout.
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    if (resized)
        updateGeometry();
    update();
}

// One height for all rows, measured with the bold font and 10 points of padding, so bold and
// normal names sit in rows of equal size.
double Ranking::rowHeight() const {
    const QFontMetrics m(context()->sz(15, QFont::Bold, std::nullopt, ThemeFontRole::body));
    return m.height() + 10 * uiScale();
}

QSize Ranking::sizeHint() const {
    const double k = uiScale();
    // The empty case has to be split off: size() is unsigned, and size() - 1 would wrap round to a
    // huge number. Three rows at scale 1 take three row heights plus two gaps of 6, that is 12
    // points.
    const double h = rows_.empty() ? 0 : rows_.size() * rowHeight() + (rows_.size() - 1) * 6 * k;
    // The live column is 320 wide; the full ranking takes up to 560.
    return {int(std::lround((live_ ? 320 : 560) * k)), int(std::ceil(h))};
}

// The full ranking may shrink from 560 to 320 points, its names elided to fit. The height does not
// shrink, since the rows are not scrolled here.
QSize Ranking::minimumSizeHint() const {
    return {int(std::lround(320 * uiScale())), sizeHint().height()};
}

QFont Ranking::nameFont(bool me) const {
    return context()->sz(15, me ? QFont::Bold : QFont::Normal, std::nullopt, ThemeFontRole::body);
}

// Works inwards from both edges and leaves the name what remains. At scale 1, a live row 320 wide
// without arrow and online: the place takes 10 to 36 and the name starts at 44; the score takes
// 250 to 310, the bar 162 to 242, so the name ends at 154 and is 110 wide.
Ranking::RowParts Ranking::rowParts(const RankingRow &row) const {
    const double k = uiScale();
    const double h = rowHeight();
    RowParts parts;
    double x = 10 * k;
    const double right = width() - 10 * k;
    parts.place = QRectF(x, 0, 26 * k, h);
    x += 26 * k + 8 * k;
    // No space is held for an absent arrow: such a row's name starts 20 points further left.
    if (row.arrow != 0) {
        parts.arrow = QRectF(x, 0, 12 * k, h);
        x += 12 * k + 8 * k;
    }
    // Right side first: score, then progress or gain.
    parts.score = QRectF(right - 60 * k, 0, 60 * k, h);
    double nameRight = parts.score.left() - 8 * k;
    if (live_) {
        const double barW = 80 * k, barH = 6 * k;
        parts.bar = QRectF(nameRight - barW, (h - barH) / 2, barW, barH);
        nameRight = parts.bar.left() - 8 * k;
    } else if (!row.gain.isEmpty()) {
        // Has to be the font paintEvent draws the gain with, or the measured width would not match
        // the text.
        const QFont small = context()->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body);
        const double w = QFontMetricsF(small).horizontalAdvance(row.gain);
        parts.gain = QRectF(nameRight - w, 0, w, h);
        nameRight -= w + 8 * k;
    }
    // An offline row gives up 20 points, the 8 of the gap and the 12 of the mark, before the name
    // is elided, so that the mark behind the name stays clear of the parts on the right. The floor
    // of 0 covers a widget too narrow for its fixed parts.
    double nameWidth = std::max(0.0, nameRight - x - (row.offline ? 20 * k : 0));
    const QFontMetricsF metrics(nameFont(row.me));
    parts.shownName = metrics.elidedText(row.name, Qt::ElideRight, nameWidth);
    parts.name = QRectF(x, 0, nameWidth, h);
    if (row.offline)
        parts.offline =
            QRectF(x + metrics.horizontalAdvance(parts.shownName) + 8 * k, 0, 12 * k, h);
    return parts;
}

// Lays the rows out afresh instead of remembering the last painting, so it answers for the present
// width even before a paint.
std::vector<QString> Ranking::shownNames() const {
    std::vector<QString> names;
    for (const RankingRow &row : rows_)
        names.push_back(rowParts(row).shownName);
    return names;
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
        const RowParts parts = rowParts(row);
        // rowParts places a row with its top at 0; this moves a part down to the row being drawn.
        const auto at = [y](const QRectF &r) { return r.translated(0, y); };
        // Drawn before the texts, which would otherwise lie under the tint.
        if (row.me) {
            QColor fill = c.accentColor();
            fill.setAlphaF(0.16f);
            const double r = std::min(theme().radius.chip, 10.0) * k;
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(0, y, width(), h), r, r);
        }
        p.setPen(c.textColor());
        p.setFont(placeFont);
        p.drawText(at(parts.place), Qt::AlignLeft | Qt::AlignVCenter, row.place);
        if (row.arrow != 0)
            drawSymbol(p, row.arrow > 0 ? "arrow.up" : "arrow.down",
                       row.arrow > 0 ? QStringLiteral("↑") : QStringLiteral("↓"), at(parts.arrow),
                       row.arrow > 0 ? c.positiveColor() : c.dangerColor(), iconFont);
        p.setFont(scoreFont);
        p.setPen(c.textColor());
        p.drawText(at(parts.score), Qt::AlignRight | Qt::AlignVCenter, row.score);
        if (live_) {
            const QRectF track = at(parts.bar);
            const double barH = track.height();
            QColor t = c.textSecondaryColor();
            t.setAlphaF(0.2f);
            p.setPen(Qt::NoPen);
            p.setBrush(t);
            p.drawRoundedRect(track, barH / 2, barH / 2);
            p.setBrush(c.accentColor());
            // The filled part shares the track's left edge. At scale 1 a progress of 0.25 fills 20
            // of its 80 points.
            p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * row.progress, barH)),
                              barH / 2, barH / 2);
        } else if (!row.gain.isEmpty()) {
            p.setFont(small);
            p.setPen(c.positiveColor());
            p.drawText(at(parts.gain), Qt::AlignRight | Qt::AlignVCenter, row.gain);
        }
        p.setFont(nameFont(row.me));
        // Set again because the branches above leave either no pen or the gain's colour behind.
        p.setPen(c.textColor());
        p.drawText(at(parts.name), Qt::AlignLeft | Qt::AlignVCenter, parts.shownName);
        if (row.offline)
            drawSymbol(p, "wifi.slash", QStringLiteral("⊘"), at(parts.offline),
                       c.textSecondaryColor(), iconFont);
        // The same gap of 6 points as in sizeHint; if the two differed, the last rows would be cut
        // off or leave a blank strip.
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
    // The width hint grows with the number of places, so the layout measures again.
    updateGeometry();
    update();
}

QSize Podium::sizeHint() const {
    const double k = uiScale();
    const QFontMetrics name(context()->sz(16, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    const QFontMetrics score(context()->sz(14, QFont::Normal, std::nullopt, ThemeFontRole::body));
    // The cast to int keeps an empty list from wrapping below zero. Three places at scale 1 make 3
    // × 140 + 2 × 14 = 448 points.
    const double w = places_.size() * 140 * k + std::max<int>(0, int(places_.size()) - 1) * 14 * k;
    // The 12 points are the gaps above and below the score; 150 remain for the tallest block.
    return {int(w), int(name.height() + score.height() + 12 * k + 150 * k)};
}

// Font and width must stay those of paintEvent for the result to match what is drawn.
std::vector<QString> Podium::shownNames() const {
    const QFontMetricsF metrics(
        context()->sz(16, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
    std::vector<QString> names;
    for (const PodiumPlace &place : places_)
        names.push_back(metrics.elidedText(place.name, Qt::ElideRight, 140 * uiScale()));
    return names;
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
        // The order of the list sets where a block stands, while place.index sets its colour and
        // number, so the blocks need not stand in order of rank.
        const double blockH = place.height * k;
        const QRectF block(x, bottom - blockH, 140 * k, blockH);
        const QColor fill = place.index == 0   ? c.accentColor()
                            : place.index == 1 ? c.secondaryAccentColor()
                                               : c.surfaceAltColor();
        // Index 2 stands on a surface colour, not on an accent, and so takes the ordinary text
        // colour.
        const QColor number = place.index == 2 ? c.textColor() : c.onAccentColor();
        const double r = std::min(theme().radius.button, 12.0) * k;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(block, r, r);
        p.setFont(placeFont);
        p.setPen(number);
        p.drawText(block, Qt::AlignCenter, QString::number(place.index + 1));
        // Score and name are stacked upwards from the block's top, so they rise with its height.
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
