/*
 * Draws a run of text cells as one centred, wrapping paragraph, with a colour for each cell and a
 * tinted background for marked ones. heightForWidth(), cursorLine() and paintEvent() each build a
 * fresh QTextLayout from the joined text and font() and pass it to layOut(), so they break lines
 * alike at equal widths. The cells in cells_ are the only content, and setCells() replaces them as
 * a whole.
 */
#include "Features/Compete/ChunkLine.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace features::compete {

namespace {

// Lays `text` out in lines of `width`, centred; the height used.
double layOut(QTextLayout &layout, double width) {
    QTextOption option(Qt::AlignHCenter);
    // Breaks between words where possible and inside a word too long for the line, so that text
    // does not run past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width comes first, since it decides which text the line holds and therefore its
        // height.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QString joined(const std::vector<ChunkCell> &cells) {
    QString text;
    for (const ChunkCell &cell : cells)
        text += cell.text;
    return text;
}

} // namespace

ChunkLine::ChunkLine(double size, QWidget *parent) : ThemedWidget(parent), size_(size) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes the place of QWidget::font() within this class, so measuring and painting use the same
// theme font.
QFont ChunkLine::font() const {
    return context()->sz(size_, QFont::Medium, hqxthemekit::ThemeFontDesign::monospaced,
                         hqxthemekit::ThemeFontRole::body);
}

// A theme can change the font and with it the height, so the parent layout has to ask again.
void ChunkLine::themeChanged() {
    updateGeometry();
}

void ChunkLine::setCells(std::vector<ChunkCell> cells) {
    if (cells == cells_)
        return;
    // Compared before cells_ is overwritten. Tones and marks alter only colours, so a new height
    // is requested only when the joined text differs; the same text split at other places just
    // repaints.
    const bool textChanged = joined(cells) != joined(cells_);
    cells_ = std::move(cells);
    if (textChanged)
        updateGeometry();
    update();
}

int ChunkLine::heightForWidth(int width) const {
    QTextLayout layout(joined(cells_), font());
    // At least one line of the font high, even for little or no text.
    return int(std::ceil(std::max(layOut(layout, width), QFontMetricsF(font()).height())));
}

QSize ChunkLine::sizeHint() const {
    const int w = std::max(width(), int(600 * uiScale()));
    return {w, heightForWidth(w)};
}

QRect ChunkLine::cursorLine() const {
    if (cells_.empty())
        return {};
    // Adds up the text before the first marked cell: with cells of 3 and 2 characters before it,
    // at is 5.
    int at = 0;
    for (const ChunkCell &cell : cells_) {
        if (cell.mark != ChunkCell::Mark::none)
            break;
        at += int(cell.text.size());
    }
    QTextLayout layout(joined(cells_), font());
    const double h = layOut(layout, width());
    // Without a mark, at equals the text length; the clamp moves it to the last character, which
    // selects the last line.
    const QTextLine line = layout.lineForTextPosition(std::min(at, int(layout.text().size()) - 1));
    if (!line.isValid())
        return {};
    // The same vertical offset as in paintEvent(): a height of 100 with 60 of text gives 20, and
    // text taller than the widget starts at 0. Both must change together.
    const double top = std::max(0.0, (height() - h) / 2) + line.y();
    return QRectF(0, top, width(), line.height()).toAlignedRect();
}

void ChunkLine::paintEvent(QPaintEvent *) {
    const auto &c = theme().color;
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const ChunkCell &cell : cells_) {
        QTextLayout::FormatRange range;
        // Ranges count UTF-16 units from the start of the joined text, as QString::size() does, so
        // they follow each other without gaps.
        range.start = at;
        range.length = int(cell.text.size());
        range.format.setForeground(cell.tone == ChunkCell::Tone::warning ? c.warningColor()
                                   : cell.tone == ChunkCell::Tone::text  ? c.textColor()
                                                                         : c.textSecondaryColor());
        if (cell.mark != ChunkCell::Mark::none) {
            QColor back = cell.mark == ChunkCell::Mark::danger ? c.dangerColor() : c.accentColor();
            // Mostly transparent, so the tint does not hide what lies behind the text.
            back.setAlphaF(0.28f);
            range.format.setBackground(back);
        }
        formats.push_back(range);
        at += range.length;
    }
    QTextLayout layout(joined(cells_), font());
    layout.setFormats(formats);
    const double h = layOut(layout, width());
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // x stays 0 because the lines are already centred within the full width.
    layout.draw(&p, QPointF(0, std::max(0.0, (height() - h) / 2)));
}

} // namespace features::compete
