/*
 * Draws widgets for one theme on top of Fusion. apply() finds or installs the style object and
 * hands the theme to setTheme(), which stores it and sees to the repaint; the drawing overrides
 * read their colours from m_theme at paint time, so widgets need not be told of a new theme one by
 * one. What differs between widgets, a destructive button or a tab look, is kept as a dynamic
 * property on the widget and read back by the overrides. What an override does not handle goes on
 * to QProxyStyle and so to Fusion.
 */
#include "HQXThemeKit/ThemeStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

#include "HQXThemeKit/ThemeContext.h"
#include "Platform/FocusRing.h"

namespace hqxthemekit {

namespace {

// An icon of PNG pictures read as PNG (no image plugin is asked first), the first time it is
// drawn or measured.
class PngFilesIconEngine : public QIconEngine {
public:
    explicit PngFilesIconEngine(QStringList files) : files_(std::move(files)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // A clone made before the first read carries only the paths and reads them for itself; a later
    // one shares the pictures already read.
    QIconEngine *clone() const override { return new PngFilesIconEngine(*this); }
    QString key() const override { return QStringLiteral("PngFilesIconEngine"); }

private:
    const QIcon &icon() {
        if (!read_) {
            // Raised before the loop, so the files are tried once even if some fail. A file that
            // can't be read is left out, and with none readable the icon stays empty and draws
            // nothing.
            read_ = true;
            for (const QString &file : files_) {
                QImageReader reader(file, "png");
                reader.setAutoDetectImageFormat(false);
                const QImage image = reader.read();
                if (!image.isNull())
                    icon_.addPixmap(QPixmap::fromImage(image));
            }
        }
        return icon_;
    }

    QStringList files_;
    bool read_ = false;
    QIcon icon_;
};

constexpr const char *kDestructive = "qwDestructive";
constexpr const char *kTabLook = "qwTabLook";

// The look of the tabs of the tab bar (or tab widget) `widget`, when it was given one.
std::optional<ThemeStyle::TabLook> tabLookOf(const QWidget *widget) {
    if (!widget)
        return std::nullopt;
    // No property means no look, and the overrides then leave the tabs to Fusion. Styles can also
    // be asked with no widget, hence the null check above.
    const QVariant v = widget->property(kTabLook);
    if (!v.isValid())
        return std::nullopt;
    return v.value<ThemeStyle::TabLook>();
}
} // namespace

ThemeStyle::ThemeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      m_theme(AppThemeDefinition::classicFallback()) {}

ThemeStyle *ThemeStyle::current() {
    // The application's style, or the base of a proxy laid over it: a later theme feeds the one
    // style and keeps the proxy in force.
    for (QStyle *style = QApplication::style(); style;) {
        // Tested before the proxy cast: ThemeStyle is a QProxyStyle itself, and the walk would
        // otherwise step through it to Fusion. A style that is neither ends the loop with null.
        if (auto *theme = qobject_cast<ThemeStyle *>(style))
            return theme;
        auto *proxy = qobject_cast<QProxyStyle *>(style);
        style = proxy ? proxy->baseStyle() : nullptr;
    }
    return nullptr;
}

ThemeStyle *ThemeStyle::apply(const AppThemeDefinition &theme) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    ThemeStyle *style = current();
    if (!style) {
        style = new ThemeStyle;
        // QApplication takes ownership of the style. The theme is set after it is installed, so
        // the theme's palette is laid over the one then in force.
        QApplication::setStyle(style);
    }
    style->setTheme(theme);
    return style;
}

void ThemeStyle::setTheme(const AppThemeDefinition &theme) {
    // Compared before m_theme is overwritten, and m_theme is stored before the palette goes out,
    // so the repaints that follow already find the new colours.
    const bool changed = !(theme == m_theme);
    m_theme = theme;
    const QPalette palette = themePalette(theme, QApplication::palette());
    // A new palette makes Qt repaint the widgets. When the palette comes out the same but the
    // theme differs, they are updated by hand; when neither changed, nothing is repainted.
    if (palette != QApplication::palette())
        QApplication::setPalette(palette);
    else if (changed)
        for (QWidget *w : QApplication::allWidgets())
            w->update();
}

void ThemeStyle::markDestructive(QAbstractButton *button) {
    button->setProperty(kDestructive, true);
    // Setting a dynamic property repaints nothing by itself.
    button->update();
}

bool ThemeStyle::isDestructive(const QWidget *widget) {
    return widget && widget->property(kDestructive).toBool();
}

void ThemeStyle::setTabLook(QTabWidget *tabs, const TabLook &look) {
    const QVariant value = QVariant::fromValue(look);
    QTabBar *bar = tabs->tabBar();
    // Read before the new value is stored, or the comparison below would find them equal every
    // time. A bar without a look gives nullopt, which equals no look, so a first call goes on to
    // the new layout.
    const auto old = tabLook(bar);
    // Both carry the look because the style can be asked on behalf of either one.
    tabs->setProperty(kTabLook, value);
    bar->setProperty(kTabLook, value);
    bar->setDrawBase(false);
    if (old == look)
        return;
    // The bar measures its tabs again, and the tab widget places the bar again.
    for (QWidget *w : {static_cast<QWidget *>(bar), static_cast<QWidget *>(tabs)}) {
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(w, &change);
    }
    bar->updateGeometry();
    bar->update();
}

std::optional<ThemeStyle::TabLook> ThemeStyle::tabLook(const QWidget *tabsOrBar) {
    return tabLookOf(tabsOrBar);
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const {
    const ThemeColorTokens &c = m_theme.color;
    switch (element) {
    case PE_FrameTabBarBase:
        // Themed tabs stand on the window's background with no line under them.
        if (tabLookOf(widget))
            return;
        break;
    case PE_FrameFocusRect: {
        // A click or a window opening gives focus too; the ring is for the keyboard only.
        if (!(option->state & State_KeyboardFocusChange))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(c.accentColor(), 2));
        painter->setBrush(Qt::NoBrush);
        // The 2 pixel pen is centred on its line, so the inset of 1 keeps the ring inside: in a
        // width of 20 the line runs at 1 and 19 and the ink ends at 0 and 20.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 4, 4);
        painter->restore();
        return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const bool radio = element == PE_IndicatorRadioButton;
        const bool on = option->state & State_On;
        const bool partial = option->state & State_NoChange;
        const bool enabled = option->state & State_Enabled;
        QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const double side = std::min(box.width(), box.height());
        // The largest square centred in the space: a 16 by 20 rectangle leaves 15 by 19, so the
        // side is 15 and the square starts at 0.5, 2.5. A radio button thus stays a circle.
        box = QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(0.5);
        QPainterPath shape;
        if (radio)
            shape.addEllipse(box);
        else
            shape.addRoundedRect(box, 3, 3);
        if (on || partial) {
            painter->fillPath(shape, c.accentColor());
        } else {
            painter->fillPath(shape, c.surfaceColor());
            // The secondary text colour, not the faint border: an empty box must be seen.
            painter->setPen(QPen(c.textSecondaryColor(), 1.2));
            painter->drawPath(shape);
        }
        if (radio && on) {
            const double dot = side * 0.4;
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.onAccentColor());
            painter->drawEllipse(
                QRectF(box.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
        } else if (on) {
            // The stroke grows with the box but never falls below 1.5: side 15 gives 1.875, side
            // 12 and smaller give 1.5.
            QPen pen(c.onAccentColor(), std::max(1.5, side / 8));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            QPainterPath tick;
            // Three points as fractions of the side, measured from the top left corner, so the
            // tick scales with the indicator: for side 15 they are (3.6, 7.8), (6.45, 10.5) and
            // (11.55, 4.8).
            tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
            tick.lineTo(box.left() + side * 0.77, box.top() + side * 0.32);
            painter->drawPath(tick);
        } else if (partial) {
            painter->setPen(
                QPen(c.onAccentColor(), std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                              QPointF(box.right() - side * 0.28, box.center().y()));
        }
        painter->restore();
        // Returning here keeps Fusion from drawing its own indicator over this one.
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const {
    if (const auto look = tabLookOf(widget)) {
        const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
        if (tab && element == CE_TabBarTabShape) {
            if (!(tab->state & State_Selected))
                return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(m_theme.color.surfaceColor());
            painter->drawRoundedRect(QRectF(tab->rect).adjusted(1, look->margin, -1, -look->margin),
                                     look->radius, look->radius);
            painter->restore();
            return;
        }
        if (tab && element == CE_TabBarTabLabel) {
            // Titles in the secondary text colour; the selected and the hovered one in the text
            // colour.
            QStyleOptionTab themed = *tab;
            const bool strong = tab->state & (State_Selected | State_MouseOver);
            themed.palette.setColor(QPalette::WindowText, strong
                                                              ? m_theme.color.textColor()
                                                              : m_theme.color.textSecondaryColor());
            QProxyStyle::drawControl(element, &themed, painter, widget);
            return;
        }
    }
    if (element == CE_PushButtonLabel && isDestructive(widget)) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            QStyleOptionButton danger = *button;
            danger.palette.setColor(QPalette::ButtonText, m_theme.color.dangerColor());
            QProxyStyle::drawControl(element, &danger, painter, widget);
            return;
        }
    }
    // For a push button this comes before the ring, so that its face does not cover the ring.
    QProxyStyle::drawControl(element, option, painter, widget);
    // A push button, flat ones too, shows the keyboard's place with the same ring as the
    // program's own controls.
    if (element == CE_PushButton && (option->state & State_HasFocus) &&
        (option->state & State_KeyboardFocusChange)) {
        // Without a widget there is no context to ask, so the ring is drawn at scale 1; at 1.5 its
        // radius is 6.
        const double scale = widget ? ThemeContext::of(widget)->uiScale() : 1.0;
        platform::paintFocusRing(*painter, QRectF(option->rect), 4 * scale,
                                 m_theme.color.accentColor(), scale);
    }
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                            const QWidget *widget) const {
    if (const auto look = tabLookOf(widget)) {
        switch (metric) {
        case PM_TabBarTabHSpace:
            return 2 * look->hPadding;
        case PM_TabBarTabVSpace:
            // The margin is counted in so that drawControl() can leave it free above and below the
            // surface. The defaults give 2 * (5 + 6) = 22: a title 16 high makes a tab 38 high, of
            // which the surface takes 26, 5 above and below the title.
            return 2 * (look->vPadding + look->margin);
        // With no shift the selected tab stays level with the others, and with no base the page
        // begins right at the bar.
        case PM_TabBarTabShiftHorizontal:
        case PM_TabBarTabShiftVertical:
        case PM_TabBarBaseOverlap:
        case PM_TabBarBaseHeight:
            return 0;
        default:
            break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QIcon ThemeStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                               const QWidget *widget) const {
    // Every menu bar asks for its overflow arrow when it is made. Fusion reads the arrow's
    // pictures without naming their format, and finding it loads every image plugin there is
    // (and the libraries behind them) before the first window shows: the same pictures, read
    // as what they are.
    const bool horizontal = standardIcon == SP_ToolBarHorizontalExtensionButton;
    if (horizontal || standardIcon == SP_ToolBarVerticalExtensionButton) {
        // Only the horizontal arrow has a mirrored picture. With no option the application's own
        // direction decides.
        const bool rtl = option ? option->direction == Qt::RightToLeft
                                : QGuiApplication::layoutDirection() == Qt::RightToLeft;
        const QString stem = QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                             (horizontal ? (rtl ? QStringLiteral("toolbar-ext-h-rtl-")
                                                : QStringLiteral("toolbar-ext-h-"))
                                         : QStringLiteral("toolbar-ext-v-"));
        // Pixel sizes that end the file names: a horizontal arrow, left to right, reads
        // toolbar-ext-h-8.png, then 16 and 32. The two arrays must keep the same length, since
        // otherwise the choice below would yield a pointer, which a range for can't walk.
        static constexpr int wide[] = {8, 16, 32}, tall[] = {5, 10, 20};
        QStringList files;
        for (const int size : horizontal ? wide : tall)
            files << stem + QString::number(size) + QStringLiteral(".png");
        // Read when first drawn: the arrow shows only when the menu bar overflows.
        return QIcon(new PngFilesIconEngine(files));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const {
    // Tab bars without a look keep the base style's alignment.
    if (hint == SH_TabBar_Alignment && tabLookOf(widget))
        return Qt::AlignHCenter;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace hqxthemekit
