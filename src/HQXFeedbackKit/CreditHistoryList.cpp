/*
 * Paints the whole history in one widget, with each row's place computed from its index. The
 * fonts, padding and spacing of the look give one row height, which the size hint, the row
 * rectangles and the choice of rows to paint all share. Changing the rows or the look therefore
 * asks the layout for a new height as well as for a repaint.
 */
#include "HQXFeedbackKit/CreditHistoryList.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace hqxfeedbackkit {

CreditHistoryList::CreditHistoryList(QWidget *parent) : QWidget(parent) {
    // The vertical policy is Fixed, so the layout takes the height from sizeHint(); a change that
    // alters it must call updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CreditHistoryList::setRows(std::vector<FeedbackHubViewModel::GrantRow> rows) {
    if (rows == rows_)
        return;
    rows_ = std::move(rows);
    updateGeometry();
    update();
}

void CreditHistoryList::setLook(const Look &look) {
    if (look == look_)
        return;
    look_ = look;
    updateGeometry();
    update();
}

int CreditHistoryList::rowHeight() const {
    // The taller font decides, so neither text outgrows the row and all rows are equally high.
    const int text =
        std::max(QFontMetrics(look_.sourceFont).height(), QFontMetrics(look_.creditsFont).height());
    return text + look_.padding.top() + look_.padding.bottom();
}

QRect CreditHistoryList::rowRect(int index) const {
    return {0, index * (rowHeight() + look_.spacing), width(), rowHeight()};
}

std::pair<int, int> CreditHistoryList::rowsIn(const QRect &area) const {
    const int step = rowHeight() + look_.spacing;
    const int n = int(rows_.size());
    if (step <= 0 || area.isEmpty() || n == 0)
        return {0, 0};
    const int first = std::clamp(area.top() / step, 0, n);
    // QRect::bottom() is the last pixel inside, hence the + 1. With a step of 30, an area from 30
    // to 59 gives [1, 2). An area lying only in the gap below a row still counts that row, which
    // costs one needless paint. The clamps keep both ends within the rows.
    const int last = std::clamp(area.bottom() / step + 1, first, n);
    return {first, last};
}

QSize CreditHistoryList::sizeHint() const {
    const int n = int(rows_.size());
    // Spacing lies only between rows: three rows of 26 with spacing 4 need 86. Without the test an
    // empty list would ask for minus one spacing.
    const int height = n == 0 ? 0 : n * rowHeight() + (n - 1) * look_.spacing;
    return {look_.padding.left() + look_.padding.right(), height};
}

QSize CreditHistoryList::minimumSizeHint() const {
    return sizeHint();
}

void CreditHistoryList::paintEvent(QPaintEvent *event) {
    const auto [first, last] = rowsIn(event->rect());
    if (first == last)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics sourceMetrics(look_.sourceFont);
    const QFontMetrics creditsMetrics(look_.creditsFont);
    for (int i = first; i < last; ++i) {
        const QRect row = rowRect(i);
        if (look_.fill.isValid() && look_.fill.alpha() > 0) {
            QPainterPath path;
            // A radius above half the height is capped, which gives round ends.
            const double r = std::min(look_.radius, row.height() / 2.0);
            path.addRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
            p.fillPath(path, look_.fill);
        }
        const QRect inner = row.marginsRemoved(look_.padding);
        const QString &credits = rows_[size_t(i)].credits;
        const int creditsWidth = creditsMetrics.horizontalAdvance(credits);
        p.setFont(look_.creditsFont);
        p.setPen(look_.credits);
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, credits);
        // The credits are measured first and kept whole; the source gets what is left, less the
        // left padding as a gap. With 200 inside, credits of 40 and padding 12, it is elided at
        // 148.
        const int room = std::max(0, inner.width() - creditsWidth - look_.padding.left());
        p.setFont(look_.sourceFont);
        p.setPen(look_.source);
        p.drawText(QRect(inner.left(), inner.top(), room, inner.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   sourceMetrics.elidedText(rows_[size_t(i)].source, Qt::ElideRight, room));
    }
}

} // namespace hqxfeedbackkit
