/*
 * Paints the garden's items as rows of equal tiles and turns clicks, keys and screen reader
 * actions into a choice of tile. Painting, hit testing, scrolling and the reported height all take
 * their numbers from geometryFor, so they agree on where a tile lies. Each kind of input ends in
 * setCurrentIndex, which moves current_, scrolls the tile into view and emits itemClicked when the
 * item is not the active one. active_ itself changes only in setItems, so the highlight moves once
 * the owner hands the new active ref back. The accessible classes hold no item data: they ask the
 * grid by index each time.
 */
#include "Features/Stats/GardenGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/PlantTreeIcon.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace features::stats {

using hqxthemekit::ThemeContext;

namespace {

// Sizes in points: each is multiplied by the UI scale where it is used.
constexpr double kMinColumn = 94;
constexpr double kColumnGap = 8;
constexpr double kRowGap = 10;
constexpr double kPlantW = 32;
constexpr double kPlantH = 42;

// tileHeight measures with the same two fonts that paintEvent draws with; if they differed, the
// text would no longer fit the space kept for it.
QFont titleFont(ThemeContext *c) {
    return c->sz(12, QFont::Medium, std::nullopt, hqxthemekit::ThemeFontRole::body);
}

QFont stageFont(ThemeContext *c) {
    return c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
}

// Used for both the painted line and tileText, so a screen reader hears the stage that is shown.
// Level 0 has its own wording instead of a number.
QString stageText(const GardenItem &item) {
    return item.level > 0 ? QString::fromStdString(l10n::tr("Mức %lld", {item.level}))
                          : QString::fromStdString(l10n::tr("Chưa gặp"));
}

// One tile of the grid for a screen reader: an item of the list, selected when it is the active
// item, focused when the keyboard is on it.
class GardenTileAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Bound to a position, not to an item: after setItems it describes whatever item now lies at
    // that index. The guarded pointer turns null when the grid is destroyed.
    GardenTileAccessible(GardenGrid *grid, int index) : grid_(grid), index_(index) {}

    // A registered tile can outlast its item when the list gets shorter, so the methods that read
    // an item check this first.
    bool isValid() const override { return grid_ && std::size_t(index_) < grid_->items().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override {
        return QAccessible::queryAccessibleInterface(grid_.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return grid_->tileText(std::size_t(index_));
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // The tile's edges are fractions of a pixel; the aligned rectangle is the smallest whole
        // one that contains it.
        const QRect local =
            grid_->geometryFor(grid_->width()).tile(std::size_t(index_)).toAlignedRect();
        return {grid_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // Focused follows the keyboard's tile and selected the active item; the two can be
        // different tiles.
        s.focused = grid_->hasFocus() && grid_->currentIndex() == index_;
        s.selectable = true;
        s.selected = grid_->activeIndex() == index_;
        s.disabled = !grid_->isEnabled();
        s.invisible = !grid_->isVisible();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &name) override {
        if (isValid() && (name == pressAction() || name == setFocusAction())) {
            // Focus is taken before the move because setCurrentIndex announces the new tile only
            // while the grid has focus.
            grid_->setFocus(Qt::OtherFocusReason);
            grid_->setCurrentIndex(index_);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void *interface_cast(QAccessible::InterfaceType type) override {
        // The class has two bases at different addresses, so the cast must adjust the pointer
        // before it becomes void*.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

private:
    QPointer<GardenGrid> grid_;
    int index_;
};

// Presents the grid as a list whose children are made on demand. tiles_[i] is the id of the tile
// at index i; ids stay when the garden shrinks and serve again if it grows.
class GardenGridAccessible : public QAccessibleWidget {
public:
    explicit GardenGridAccessible(GardenGrid *grid) : QAccessibleWidget(grid, QAccessible::List) {}
    // Registered interfaces belong to Qt's accessibility cache, so they are removed there by id
    // rather than deleted directly.
    ~GardenGridAccessible() override {
        for (const QAccessible::Id id : std::as_const(tiles_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(grid()->items().size()); }
    // Fills every position up to the one asked for, so that a place in tiles_ equals the tile's
    // index: with 2 made and index 5 wanted, tiles 2, 3, 4 and 5 are added. An index out of range,
    // such as the -1 of indexAt, gives null.
    QAccessibleInterface *child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Made as a reader asks, so a garden of thousands of items costs what is read.
        while (tiles_.size() <= index)
            tiles_.append(QAccessible::registerAccessibleInterface(
                new GardenTileAccessible(grid(), int(tiles_.size()))));
        return QAccessible::accessibleInterface(tiles_[index]);
    }
    // Looks only among the tiles already made; comparing does not create new ones.
    int indexOfChild(const QAccessibleInterface *child) const override {
        for (int i = 0; i < tiles_.size(); ++i)
            if (QAccessible::accessibleInterface(tiles_[i]) == child)
                return i;
        return -1;
    }
    // The point comes in screen coordinates. In a gap between tiles indexAt gives -1, which child
    // turns into null.
    QAccessibleInterface *childAt(int x, int y) const override {
        return child(grid()->indexAt(grid()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface *focusChild() const override {
        return grid()->hasFocus() ? child(grid()->currentIndex()) : nullptr;
    }

private:
    GardenGrid *grid() const { return static_cast<GardenGrid *>(widget()); }
    mutable QList<QAccessible::Id> tiles_;
};

// The exact class name is what makes the cast below valid. Null leaves other objects to Qt's
// remaining factories.
QAccessibleInterface *gardenGridAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String(GardenGrid::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new GardenGridAccessible(static_cast<GardenGrid *>(object));
    return nullptr;
}

} // namespace

// Tiles fill row by row: with 3 columns, index 7 lies in row 2, column 1, both counted from 0.
// Needs at least one column, which gridGeometry ensures.
QRectF GridGeometry::tile(std::size_t index) const {
    const auto row = double(index / std::size_t(columns));
    const auto col = double(index % std::size_t(columns));
    return {col * (columnWidth + columnGap), row * (rowHeight + rowGap), columnWidth, rowHeight};
}

// Gaps lie only between rows: 7 items in 3 columns take 3 rows and 2 gaps. Without the early
// return, no items would give a negative height of one gap.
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
    // n columns need n minimum widths and n - 1 gaps; adding one gap to both sides turns that into
    // a plain division. For 440 pixels at scale 1, 448 / 102 gives 4 columns, each then stretched
    // to (440 - 24) / 4 = 104. A width below one column still gives one.
    g.columns =
        std::max(1, int(std::floor((width + g.columnGap) / (kMinColumn * k + g.columnGap))));
    // Columns stretch up to 118 points; what is left stays at the trailing end, the grid centred.
    g.columnWidth = std::min((width - (g.columns - 1) * g.columnGap) / g.columns, 118 * k);
    // Keeps the width positive when the widget has no width yet, as indexAt divides by the column
    // pitch.
    g.columnWidth = std::max(g.columnWidth, 1.0);
    return g;
}

GardenGrid::GardenGrid(QWidget *parent)
    : QWidget(parent), tracker_(new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
          // Fonts and scale come from the theme context, so a change there can alter the tile
          // height as well as the colours.
          updateGeometry();
          update();
      })) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on how many columns the width holds; this flag makes layouts ask
    // heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setObjectName("gardenGrid");
    // Before anything asks for the grid's interface.
    static const bool accessible = (QAccessible::installFactory(&gardenGridAccessible), true);
    (void)accessible;
    // Strong focus includes clicks, so the arrow keys carry on from a tile chosen with the mouse.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(l10n::tr("Các cụm trong vườn")));
}

void GardenGrid::setItems(GardenList items, std::optional<std::string> active) {
    // Compared before items_ is replaced. With the same count the height for a given width is
    // unchanged, so a repaint is enough.
    const bool sizeChanged = items.size() != items_.size();
    items_ = std::move(items);
    active_ = std::move(active);
    // The keyboard stays on the active item; without one, on the tile it was on.
    const int before = current_;
    if (const int found = activeIndex(); found >= 0)
        current_ = found;
    // The list may have become shorter than the old position; for an empty list current_ rests at
    // 0 and currentIndex reports -1.
    current_ = std::clamp(current_, 0, std::max(0, int(items_.size()) - 1));
    if (sizeChanged)
        updateGeometry();
    update();
    if (current_ != before && hasFocus())
        announceCurrent();
}

// A linear search by ref, as the active item may be absent from the list; it then gives -1.
int GardenGrid::activeIndex() const {
    if (!active_)
        return -1;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].ref() == *active_)
            return int(i);
    return -1;
}

QString GardenGrid::tileText(std::size_t index) const {
    if (index >= items_.size())
        return {};
    return items_[index].title() + QStringLiteral(", ") + stageText(items_[index]);
}

// The common end of clicks, keys and accessible actions. An index outside the list is clamped to
// it. Calling it for the current tile still scrolls, and still emits if that item is not the
// active one.
void GardenGrid::setCurrentIndex(int index) {
    if (items_.empty())
        return;
    index = std::clamp(index, 0, int(items_.size()) - 1);
    const bool moved = index != current_;
    current_ = index;
    update();
    // In view inside the page's scroll, with a little of the tiles around it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget()) {
            // ensureVisible takes a point and the margins to keep around it, so half the tile plus
            // 10 scaled points shows the whole tile: 52 + 10 to each side for a width of 104. Only
            // the nearest scroll area is moved.
            const QRectF tile = geometryFor(width()).tile(std::size_t(current_));
            const QPoint centre = mapTo(area->widget(), tile.center().toPoint());
            const int margin = int(std::round(10 * tracker_->context()->uiScale()));
            area->ensureVisible(centre.x(), centre.y(), int(tile.width() / 2) + margin,
                                int(tile.height() / 2) + margin);
            break;
        }
    if (moved && hasFocus())
        announceCurrent();
    // A copy, so the string handed to receivers stays alive if one of them calls setItems and
    // replaces items_ during the signal.
    const std::string ref = items_[std::size_t(current_)].ref();
    if (!active_ || *active_ != ref)
        emit itemClicked(ref);
}

// The event is sent for the grid with the tile's index as child, which Qt resolves through
// GardenGridAccessible::child.
void GardenGrid::announceCurrent() {
    if (!QAccessible::isActive() || items_.empty())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current_);
    QAccessible::updateAccessibility(&event);
}

void GardenGrid::keyPressEvent(QKeyEvent *event) {
    // The keypad flag is ignored, since arrow keys can carry it; any other modifier leaves the key
    // to the base class, so shortcuts can reach a parent.
    if (items_.empty() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const GridGeometry g = geometryFor(width());
    const int columns = g.columns;
    const int count = int(items_.size());
    const int lastRow = (count - 1) / columns;
    // The rows a page of the scroll shows, at least one.
    int pageRows = 1;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // One row less than fits, so neighbouring pages share a row: a 400 pixel viewport with
            // a pitch of 120 fits 3 rows and moves by 2.
            pageRows = std::max(1, int(area->viewport()->height() / (g.rowHeight + g.rowGap)) - 1);
            break;
        }
    int next = current_;
    switch (event->key()) {
    case Qt::Key_Left:
        // Left and Right run on across row ends. Before the first or past the last tile the result
        // is out of range and the check after the switch drops it.
        next = current_ - 1;
        break;
    case Qt::Key_Right:
        next = current_ + 1;
        break;
    case Qt::Key_Up:
        next = current_ - columns;
        break;
    // With 7 items in 3 columns, Down from index 5 would reach 8 and stops at 6; on the last row
    // it stays where it is.
    case Qt::Key_Down:
        // From a full row onto a shorter last one, the last tile.
        next = current_ / columns < lastRow ? std::min(current_ + columns, count - 1) : current_;
        break;
    case Qt::Key_PageUp:
        // Stops in the first row of the same column: from index 10 with 3 columns and 5 rows to a
        // page, -5 becomes 1.
        next = std::max(current_ % columns, current_ - pageRows * columns);
        break;
    case Qt::Key_PageDown:
        next = std::min(current_ + pageRows * columns, count - 1);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (next >= 0 && next < count)
        setCurrentIndex(next);
    // Accepted even when the edge stops the move, so the key does not go on to a parent and scroll
    // the page.
    event->accept();
}

void GardenGrid::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
    announceCurrent();
}

void GardenGrid::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

// Adds up the same steps that paintEvent takes down a tile: padding, plant, gap, two title lines,
// gap, stage, padding. A change to one must be made in the other. Two title lines are reserved for
// short titles too, so all rows are equally high.
double GardenGrid::tileHeight() const {
    ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    return 6 * k + kPlantH * k + 4 * k + 2 * QFontMetricsF(titleFont(c)).lineSpacing() + 4 * k +
           QFontMetricsF(stageFont(c)).height() + 6 * k;
}

GridGeometry GardenGrid::geometryFor(double width) const {
    return gridGeometry(width, tracker_->context()->uiScale(), tileHeight());
}

// Rounded up so that a fraction of a pixel does not cut off the last row.
int GardenGrid::heightForWidth(int width) const {
    return int(std::ceil(geometryFor(width).heightFor(items_.size())));
}

QSize GardenGrid::sizeHint() const {
    const int w = int(std::round(440 * tracker_->context()->uiScale()));
    return {w, heightForWidth(w)};
}

// One column at its narrowest; the height is left at 0 because it follows from the width.
QSize GardenGrid::minimumSizeHint() const {
    return {int(std::round(kMinColumn * tracker_->context()->uiScale())), 0};
}

int GardenGrid::indexAt(const QPoint &pos) const {
    const GridGeometry g = geometryFor(width());
    const double pitchX = g.columnWidth + g.columnGap;
    const double pitchY = g.rowHeight + g.rowGap;
    // Tested before the division: the conversion to int cuts towards zero, so a point slightly
    // left of or above the grid would otherwise land in column or row 0.
    if (pos.x() < 0 || pos.y() < 0)
        return -1;
    const int col = int(pos.x() / pitchX);
    const int row = int(pos.y() / pitchY);
    // Without this, a point in the free space after the last column would count as the first tile
    // of the next row: column 4 of 4 in row 0 gives index 4.
    if (col >= g.columns)
        return -1;
    const std::size_t index = std::size_t(row) * std::size_t(g.columns) + std::size_t(col);
    // The pitch includes the gap, so the tile itself must contain the point; a short last row is
    // caught by the size check.
    if (index >= items_.size() || !g.tile(index).contains(pos))
        return -1;
    return int(index);
}

void GardenGrid::mouseReleaseEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    if (index >= 0 && event->button() == Qt::LeftButton)
        setCurrentIndex(index);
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
    // With a pitch of 120, an exposed area from 130 to 300 touches rows 1 and 2, which with 4
    // columns are tiles 4 to 11.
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
            // Inset by half the 1.5 pen width, so the outline stays within the tile.
            p.drawRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), 8 * k, 8 * k);
        }
        double y = tile.top() + 6 * k;
        const QPixmap plant =
            designsystem::plantPixmap(item.level, kPlantW * k, kPlantH * k, true,
                                      color.textSecondaryColor(), devicePixelRatioF());
        p.drawPixmap(QPointF(tile.center().x() - kPlantW * k / 2, y), plant);
        y += kPlantH * k + 4 * k;
        // The box has the height of two lines whatever the title needs, which keeps the stage
        // lines of a row level.
        const QRectF text(tile.left() + 4 * k, y, tile.width() - 8 * k, titleLines);
        p.setFont(title);
        p.setPen(color.textColor());
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, item.title());
        y += titleLines + 4 * k;
        p.setFont(stage);
        p.setPen(color.textSecondaryColor());
        p.drawText(QRectF(tile.left(), y, tile.width(), stageH), Qt::AlignCenter, stageText(item));
        // Drawn last so that it lies over the tile's content. It marks the keyboard's tile, which
        // need not be the active one outlined above.
        if (int(i) == current_)
            designsystem::paintFocusRing(p, this, tile, 8 * k);
    }
}

} // namespace features::stats
