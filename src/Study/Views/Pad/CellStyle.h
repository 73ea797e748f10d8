#pragma once
// The one colour scheme of typed text on the study screen: a cell's colours and underline from
// its typing state, and where each cell of a line goes.

#include <optional>
#include <vector>

#include <QColor>
#include <QFontMetricsF>
#include <QRectF>

#include "HQXThemeKit/ThemeDefinition.h"
#include "QWCore/Records.h"

namespace studyviews {

// The tint of a cell where a wrong key was pressed (`danger` at this opacity); the typed line and
// the word-gloss row share it.
inline constexpr double kWrongTint = 0.18;

struct CellLook {
    QColor foreground;
    std::optional<QColor> background;
    bool underline = false;
    bool operator==(const CellLook &) const = default;
};

// The theme's colours that typed text uses, read once per theme.
class CellStyle {
public:
    explicit CellStyle(const hqxthemekit::AppThemeDefinition &theme);
    CellLook look(const qwcore::CharCell &cell) const;

private:
    QColor text_, textSecondary_, accent_, warning_, danger_;
};

// Cells placed on lines no wider than `maxWidth`, breaking after white space (a word longer than
// a line breaks between its characters). Rects are in the line's own coordinates.
struct CellLayout {
    std::vector<QRectF> rects;
    std::vector<double> baselines;
    QSizeF size;
};
CellLayout layoutCells(const std::vector<qwcore::CharCell> &cells, const QFontMetricsF &metrics,
                       double maxWidth, double lineGap);

} // namespace studyviews
