#include "Features/Stats/GardenGrid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DesignSystem/PlantTreeIcon.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace features::stats {

using hqxthemekit::ThemeContext;

namespace {

constexpr double kMinColumn = 94;
constexpr double kColumnGap = 8;
constexpr double kRowGap = 10;
constexpr double kPlantW = 32;
constexpr double kPlantH = 42;

QFont titleFont(ThemeContext *c) {
    return c->sz(12, QFont::Medium, std::nullopt, hqxthemekit::ThemeFontRole::body);
}

QFont stageFont(ThemeContext *c) {
    return c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
}

} // namespace

QRectF GridGeometry::tile(std::size_t index) const {
    const auto row = double(index / std::size_t(columns));
    const auto col = double(index % std::size_t(columns));
    return {col * (columnWidth + columnGap), row * (rowHeight + rowGap), columnWidth, rowHeight};
}

double GridGeometry::heightFor(std::size_t count) const {
    if (count == 0)
        return 0;
    const double rows = std::ceil(double(count) / columns);
    return rows * rowHeight + (rows - 1) * rowGap;
}

GridGeometry gridGeometry(double width, double k, double tileHeight) {
    GridGeometry g;
    g.columnGap = kColumnGap * k;
    g.rowGap = kRowGap * k;
    g.rowHeight = tileHeight;
    g.columns =
        std::max(1, int(std::floor((width + g.columnGap) / (kMinColumn * k + g.columnGap))));
    // Columns stretch up to 118 points; what is left stays at the trailing end, the grid centred.
    g.columnWidth = std::min((width - (g.columns - 1) * g.columnGap) / g.columns, 118 * k);
    g.columnWidth = std::max(g.columnWidth, 1.0);
    return g;
}

GardenGrid::GardenGrid(QWidget *parent)
    : QWidget(parent), tracker_(new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
          updateGeometry();
          update();
      })) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setObjectName("gardenGrid");
}

void GardenGrid::setItems(GardenList items, std::optional<std::string> active) {
    const bool sizeChanged = items.size() != items_.size();
    items_ = std::move(items);
    active_ = std::move(active);
    if (sizeChanged)
        updateGeometry();
    update();
}

double GardenGrid::tileHeight() const {
    ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    return 6 * k + kPlantH * k + 4 * k + 2 * QFontMetricsF(titleFont(c)).lineSpacing() + 4 * k +
           QFontMetricsF(stageFont(c)).height() + 6 * k;
}

GridGeometry GardenGrid::geometryFor(double width) const {
    return gridGeometry(width, tracker_->context()->uiScale(), tileHeight());
}

int GardenGrid::heightForWidth(int width) const {
    return int(std::ceil(geometryFor(width).heightFor(items_.size())));
}

QSize GardenGrid::sizeHint() const {
    const int w = int(std::round(440 * tracker_->context()->uiScale()));
    return {w, heightForWidth(w)};
}

QSize GardenGrid::minimumSizeHint() const {
    return {int(std::round(kMinColumn * tracker_->context()->uiScale())), 0};
}

int GardenGrid::indexAt(const QPoint &pos) const {
    const GridGeometry g = geometryFor(width());
    const double pitchX = g.columnWidth + g.columnGap;
    const double pitchY = g.rowHeight + g.rowGap;
    if (pos.x() < 0 || pos.y() < 0)
        return -1;
    const int col = int(pos.x() / pitchX);
    const int row = int(pos.y() / pitchY);
    if (col >= g.columns)
        return -1;
    const std::size_t index = std::size_t(row) * std::size_t(g.columns) + std::size_t(col);
    if (index >= items_.size() || !g.tile(index).contains(pos))
        return -1;
    return int(index);
}

void GardenGrid::mouseReleaseEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    if (index >= 0 && event->button() == Qt::LeftButton)
        emit itemClicked(items_[std::size_t(index)].ref());
}

void GardenGrid::paintEvent(QPaintEvent *event) {
    if (items_.empty())
        return;
    ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    const auto &color = c->theme().color;
    const GridGeometry g = geometryFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont title = titleFont(c);
    const QFont stage = stageFont(c);
    const double titleLines = 2 * QFontMetricsF(title).lineSpacing();
    const double stageH = QFontMetricsF(stage).height();
    // Only the rows the exposed area touches.
    const QRect exposed = event->rect();
    const double pitchY = g.rowHeight + g.rowGap;
    const auto firstRow = std::size_t(std::max(0.0, std::floor(exposed.top() / pitchY)));
    const auto lastRow = std::size_t(std::max(0.0, std::floor(exposed.bottom() / pitchY)));
    const std::size_t columns = std::size_t(g.columns);
    const std::size_t end = std::min(items_.size(), (lastRow + 1) * columns);
    QColor activeFill = color.accentColor();
    activeFill.setAlphaF(0.08);
    for (std::size_t i = firstRow * columns; i < end; ++i) {
        const GardenItem &item = items_[i];
        const QRectF tile = g.tile(i);
        if (active_ && item.ref() == *active_) {
            p.setPen(QPen(color.textColor(), 1.5));
            p.setBrush(activeFill);
            p.drawRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), 8 * k, 8 * k);
        }
        double y = tile.top() + 6 * k;
        const QPixmap plant =
            designsystem::plantPixmap(item.level, kPlantW * k, kPlantH * k, true,
                                      color.textSecondaryColor(), devicePixelRatioF());
        p.drawPixmap(QPointF(tile.center().x() - kPlantW * k / 2, y), plant);
        y += kPlantH * k + 4 * k;
        const QRectF text(tile.left() + 4 * k, y, tile.width() - 8 * k, titleLines);
        p.setFont(title);
        p.setPen(color.textColor());
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, item.title());
        y += titleLines + 4 * k;
        p.setFont(stage);
        p.setPen(color.textSecondaryColor());
        const QString level = item.level > 0
                                  ? QString::fromStdString(l10n::tr("Mức %lld", {item.level}))
                                  : QString::fromStdString(l10n::tr("Chưa gặp"));
        p.drawText(QRectF(tile.left(), y, tile.width(), stageH), Qt::AlignCenter, level);
    }
}

} // namespace features::stats
