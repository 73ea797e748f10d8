// Every stop of the screen tour (each screen and pane, sheet, dialog and overlay, and each kind of
// lesson step) in the default 1200 × 760 window at 100, 135 and 150 %, light and dark: no text is
// cut, whether a label lays it out or a widget paints it; every control, label and picture lies
// inside its viewport or in a scroll area that reaches it; the standard controls take the height
// of their size; and the fonts of every text painted, spacings, fixed frames and the widths set on
// containers are those of 100 % times the size; the projector, whose scale follows its width,
// those of its own scale. What a stop shows only at 135 or 150 % (an arrangement its room asks
// for) is measured against 100 % in a window of that room in points. The stops are dealt to
// parts, each a test of its own.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTextItem>
#include <QWidgetItem>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DesignSystem/ControlSize.h"
#include "DesignSystem/FittedScale.h"
#include "DesignSystem/SystemScale.h"
#include "Features/Compete/ProjectorWindow.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/ShellContext.h"
#include "ProgramRoad.h"
#include "support/EventLoop.h"
#include "support/ScreenTour.h"

namespace {

using roadtest::runProgram;
using testsupport::Appearance;
using testsupport::TourStop;

constexpr QSize kDefaultWindow{1200, 760};

// Texts the screens cut on purpose, drawn elided by these classes: the mastery changes' phrase,
// level and reason, each on one line in its width.
const std::set<std::string> kElidingClasses = {"studyresults::ElidingLabel"};

std::string str(const QString &s) {
    return s.toStdString();
}

// "Class#name[i]": the widget's class and name, and its index among its siblings of both.
std::string partOf(const QObject *o, std::map<std::string, int> &seen) {
    std::string part = o->metaObject()->className();
    if (!o->objectName().isEmpty())
        part += "#" + str(o->objectName());
    return part + "[" + std::to_string(seen[part]++) + "]";
}

QString shownText(const QWidget *w) {
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    return w->accessibleName();
}

// How a finding names a widget: its class, name and text.
std::string describe(const QWidget *w) {
    std::string out = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        out += " #" + str(w->objectName());
    const QString text = shownText(w).simplified();
    if (!text.isEmpty())
        out += " \"" + str(text.left(60)) + "\"";
    return out;
}

std::string rectText(const QRect &r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

bool isControl(const QWidget *w) {
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
           qobject_cast<const QTabBar *>(w) || (w->focusPolicy() & Qt::TabFocus);
}

bool elides(const QWidget *w) {
    for (const QMetaObject *m = w->metaObject(); m; m = m->superClass())
        if (kElidingClasses.count(m->className()))
            return true;
    return false;
}

// The scroll area whose viewport `w` is, if any.
const QAbstractScrollArea *scrollAreaOfViewport(const QWidget *w) {
    auto *area = qobject_cast<const QAbstractScrollArea *>(w ? w->parentWidget() : nullptr);
    return area && area->viewport() == w ? area : nullptr;
}

// Where `w` is not wholly shown: a parent cuts it off, and no scroll area on the way reaches the
// part cut off (with `scrolling` false, none may: it is in view as the screen shows it). Empty
// when it is whole.
std::string cutOff(const QWidget *w, const QWidget *window, bool scrolling = true) {
    QRect r = w->rect();
    for (const QWidget *at = w; at != window; at = at->parentWidget()) {
        const QWidget *parent = at->parentWidget();
        if (!parent)
            break;
        r.translate(at->pos());
        const QAbstractScrollArea *area = scrollAreaOfViewport(parent);
        if (area && scrolling) {
            // Scrolled content: reachable within the content's own rect and the scroll range
            // (the wheel and the keyboard scroll it even with its bars hidden). The reach is in
            // the viewport as it is scrolled now: the content's own place already follows the
            // scroll, so it does not move the reach.
            const QScrollBar *h = area->horizontalScrollBar();
            const QScrollBar *v = area->verticalScrollBar();
            const QRect content(at->pos(), at->size());
            QRect reach(QPoint(-(h->value() - h->minimum()), -(v->value() - v->minimum())),
                        QSize(parent->width() + h->maximum() - h->minimum(),
                              parent->height() + v->maximum() - v->minimum()));
            reach &= content;
            if (!reach.contains(r))
                return "at " + rectText(r) + " beyond the reach " + rectText(reach) + " of its " +
                       area->metaObject()->className();
            // Scrolled into view, it lies in the viewport.
            r = parent->rect();
            continue;
        }
        // A style may draw a bar a pixel over its frame.
        if (!parent->rect().adjusted(-1, -1, 1, 1).contains(r))
            return "at " + rectText(r) + " outside its " + describe(parent) + " of " +
                   std::to_string(parent->width()) + "x" + std::to_string(parent->height()) +
                   (area ? " (out of view until scrolled)" : "");
    }
    return {};
}

// What answers the learner's Enter: a button that says so, or a dialog's default button.
bool answersEnter(const QWidget *w) {
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        if (b->text().contains(QLatin1String("(Enter)")))
            return true;
    auto *push = qobject_cast<const QPushButton *>(w);
    return push && push->isDefault() && push->isEnabled();
}

// Whether a text is shown whole, else how it is cut.
std::string cutText(const QWidget *w) {
    if (elides(w))
        return {};
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty() || l->text().trimmed().isEmpty())
            return {};
        if (l->wordWrap()) {
            const int needed = l->heightForWidth(l->width());
            if (needed > l->height() + 1)
                return "wraps to " + std::to_string(needed) + " px in " +
                       std::to_string(l->width()) + "x" + std::to_string(l->height());
            return {};
        }
        const QSize hint = l->sizeHint();
        if (hint.width() > l->width() + 1 || hint.height() > l->height() + 1)
            return "needs " + std::to_string(hint.width()) + "x" + std::to_string(hint.height()) +
                   " in " + std::to_string(l->width()) + "x" + std::to_string(l->height());
        return {};
    }
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
        if (b->text().isEmpty())
            return {};
        // A standard button's text within its contents; a painted one's least width.
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        std::optional<QStyle::SubElement> contents;
        if (qobject_cast<const QPushButton *>(b))
            contents = QStyle::SE_PushButtonContents;
        else if (qobject_cast<const QCheckBox *>(b))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton *>(b))
            contents = QStyle::SE_RadioButtonContents;
        int needed = b->sizeHint().width(), room = b->width();
        if (contents) {
            needed = b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&')));
            if (!b->icon().isNull())
                needed += b->iconSize().width() + 4;
            room = b->style()->subElementRect(*contents, &option, b).width();
        }
        if (needed > room + 1)
            return "its text needs " + std::to_string(needed) + " px in " + std::to_string(room);
        return {};
    }
    if (auto *c = qobject_cast<const QComboBox *>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = c->isEditable();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, c);
        const int needed = c->fontMetrics().horizontalAdvance(c->currentText());
        if (needed > field.width() + 1)
            return "its choice needs " + std::to_string(needed) + " px in " +
                   std::to_string(field.width());
        return {};
    }
    if (auto *segmented = qobject_cast<const hqxthemekit::Segmented *>(w)) {
        // Wider than its room, it hides segments behind a sideways scroll with no sign of it.
        if (segmented->sizeHint().width() > segmented->width() + 1)
            return "its segments need " + std::to_string(segmented->sizeHint().width()) +
                   " px in " + std::to_string(segmented->width());
        return {};
    }
    if (auto *bar = qobject_cast<const QTabBar *>(w)) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i) && !bar->rect().contains(bar->tabRect(i)))
                return "tab \"" + str(bar->tabText(i)) + "\" at " + rectText(bar->tabRect(i)) +
                       " beyond the bar's " + std::to_string(bar->width()) + "x" +
                       std::to_string(bar->height());
        return {};
    }
    return {};
}

// Whether the layout gave `w` less than it needs.
std::string squashed(const QWidget *w) {
    QWidgetItem item(const_cast<QWidget *>(w));
    const QSize least = item.minimumSize();
    if (w->width() + 1 < least.width())
        return "squashed to " + std::to_string(w->width()) + " px wide of its least " +
               std::to_string(least.width());
    const int height = item.hasHeightForWidth() ? item.heightForWidth(w->width()) : least.height();
    if (w->height() + 1 < height)
        return "squashed to " + std::to_string(w->height()) + " px high of the " +
               std::to_string(height) + " it needs";
    return {};
}

double fontPixels(const QFont &f) {
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96.0 / 72.0;
}

// A text a widget draws: what it says, its size in pixels on screen and where it is cut.
struct DrawnText {
    QString text;
    double pixels;
    // Empty when it is drawn whole.
    std::string cut;
};

// Draws nothing: it takes down the texts a widget paints, with the size they show at and how far
// the painter's clip and the widget's edges let them show.
class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(const QWidget *w) : widget_(w), engine_(this) {}
    QPaintEngine *paintEngine() const override { return &engine_; }
    std::vector<DrawnText> texts;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return widget_->width();
        case PdmHeight:
            return widget_->height();
        case PdmWidthMM:
            return widget_->widthMM();
        case PdmHeightMM:
            return widget_->heightMM();
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return widget_->logicalDpiX();
        case PdmDpiY:
            return widget_->logicalDpiY();
        case PdmPhysicalDpiX:
            return widget_->physicalDpiX();
        case PdmPhysicalDpiY:
            return widget_->physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(TextRecorder *device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        Type type() const override { return User; }

        void drawTextItem(const QPointF &at, const QTextItem &item) override {
            const QString text = item.text();
            if (text.trimmed().isEmpty())
                return;
            const QPainter *p = painter();
            const QTransform t = p->deviceTransform();
            const QFontMetricsF fm(item.font());
            // The text's line, from its advance (less the spaces a wrapped line ends in) and the
            // font's ascent and descent.
            qsizetype end = text.size();
            while (end > 0 && text.at(end - 1).isSpace())
                --end;
            const double trailing = fm.horizontalAdvance(text.mid(end));
            const QRectF line(at.x(), at.y() - item.ascent(), item.width() - trailing,
                              item.ascent() + item.descent());
            const QRectF onDevice = t.mapRect(line);
            QRectF room(0, 0, device_->widget_->width(), device_->widget_->height());
            if (p->hasClipping())
                room &= t.mapRect(p->clipBoundingRect());
            std::string cut;
            // Glyphs may reach a pixel over their advance or line.
            if (!room.adjusted(-1.5, -1.5, 1.5, 1.5).contains(onDevice))
                cut = "drawn at " + rectText(onDevice.toAlignedRect()) + " where it shows in " +
                      rectText(room.toAlignedRect());
            const double scale = std::sqrt(std::abs(t.determinant()));
            device_->texts.push_back({text, fontPixels(item.font()) * scale, cut});
        }

    private:
        TextRecorder *device_;
    };

    const QWidget *widget_;
    mutable Engine engine_;
};

// The texts `w` itself paints, its children's left out.
std::vector<DrawnText> drawnTexts(const QWidget *w) {
    if (w->width() <= 0 || w->height() <= 0)
        return {};
    TextRecorder recorder(w);
    const_cast<QWidget *>(w)->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
    return std::move(recorder.texts);
}

// A standard widget that draws its text in its own font; a painted one draws in fonts of its
// own, which its pictures show.
bool showsText(const QWidget *w) {
    const QString name = QString::fromLatin1(w->metaObject()->className());
    if (name.contains(QLatin1String("::")))
        return false;
    if (auto *l = qobject_cast<const QLabel *>(w))
        return !l->text().trimmed().isEmpty();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return !b->text().isEmpty();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QTabBar *>(w);
}

// A label's text or picture, or a picture of the program's own.
bool showsContent(const QWidget *w) {
    if (auto *l = qobject_cast<const QLabel *>(w))
        return !l->text().trimmed().isEmpty() || !l->pixmap().isNull() || l->movie();
    const QString name = QString::fromLatin1(w->metaObject()->className());
    return name.contains(QLatin1String("Picture")) || name.contains(QLatin1String("Image"));
}

// An editor or a list shows what fits its view and scrolls to the rest.
bool scrollsItsText(const QWidget *w) {
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
        qobject_cast<const QComboBox *>(w))
        return true;
    return qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) != nullptr;
}

// Every length of a layout that the size scales: margins and spacings.
std::vector<std::pair<std::string, int>> layoutLengths(const QLayout *l) {
    const QMargins m = l->contentsMargins();
    std::vector<std::pair<std::string, int>> out = {
        {"left margin", m.left()},
        {"top margin", m.top()},
        {"right margin", m.right()},
        {"bottom margin", m.bottom()},
    };
    if (auto *g = qobject_cast<const QGridLayout *>(l)) {
        out.emplace_back("column spacing", g->horizontalSpacing());
        out.emplace_back("row spacing", g->verticalSpacing());
    } else if (auto *f = qobject_cast<const QFormLayout *>(l)) {
        out.emplace_back("column spacing", f->horizontalSpacing());
        out.emplace_back("row spacing", f->verticalSpacing());
    } else if (l->count() > 1) {
        out.emplace_back("spacing", l->spacing());
    }
    return out;
}

// What follows the size in one window: named by path, the value at this size and the scale the
// widget draws at.
struct Measure {
    double value;
    double scale;
    // The most it may grow to: a sheet's width stays within the window below.
    double most = std::numeric_limits<double>::infinity();
    // In plain points, whatever the size.
    bool plain = false;
    // A container's width: the width of the parent it lies in, which may bound it.
    double room = std::numeric_limits<double>::infinity();
};
using Measures = std::map<std::string, Measure>;

bool mentions(const std::string &what, std::initializer_list<const char *> parts) {
    for (const char *part : parts)
        if (what.find(part) != std::string::npos)
            return true;
    return false;
}

// Lengths that an arrangement chosen for the room changes, besides the size: the sidebar's rows
// stand 4 points apart, 2 in the compact arrangement that a short window asks for; the garden's
// two cards 16 apart side by side, 14 one above the other; the result screen's action row lines
// up with the column above, which the screen centres in its width.
bool arranged(const std::string &what) {
    return mentions(what,
                    {"#sidebarRows[0]/layout spacing", "#gardenCards spacing",
                     "#actionBar[0]/layout left margin", "#actionBar[0]/layout right margin"});
}

// Lengths of a part that draws smaller than the size where the room is short, never larger: the
// lesson's keyboard gives up height to the step above it, its margins with it.
bool fittedToRoom(const std::string &what) {
    return mentions(what, {"#keyboardRow top margin", "#keyboardRow bottom margin",
                           "studyviews::KeyboardView[0] paints"});
}

// Windows whose margins hold a shadow drawn in plain points at every size (the sign-in card's);
// their width is the card's, which follows the size, and the shadow's.
const std::set<std::string> kPlainShadowWindows = {"hqxauthkit::AuthBottomPopup"};

// Lengths their screens keep in plain points at every size: the shortcuts sheet is 760 wide with
// a padding of 24, its columns between.
bool plainLength(const std::string &what) {
    for (const char *length : {"studyscreen::ShortcutsSheet fixed width",
                               "studyscreen::ShortcutsSheet/layout left margin",
                               "studyscreen::ShortcutsSheet/layout top margin",
                               "studyscreen::ShortcutsSheet/layout right margin",
                               "studyscreen::ShortcutsSheet/layout bottom margin",
                               "studyscreen::ShortcutsSheet/QScrollArea[0] fixed width",
                               "studyscreen::ShortcutsSheet/QScrollArea[0]/"
                               "QWidget#qt_scrollarea_viewport[0]/QWidget[0] fixed width"})
        if (what == length)
            return true;
    // The settings view is at least 700 points wide, in the window and beside the sidebar.
    return what.size() >= 30 && what.ends_with("settings::SettingsView[0] least width");
}

void measureLayout(const QLayout *l, const std::string &path, double scale, Measures &out,
                   bool plainMargins = false) {
    // The main window's own layout holds its bars and central widget edge to edge, whatever its
    // margins say.
    if (!l->parentWidget() || !l->parentWidget()->isVisible() ||
        qstrcmp(l->metaObject()->className(), "QMainWindowLayout") == 0)
        return;
    for (const auto &[name, value] : layoutLengths(l))
        out[path + " " + name] = {double(value), scale, std::numeric_limits<double>::infinity(),
                                  plainMargins && name.find("margin") != std::string::npos};
    for (int i = 0; i < l->count(); ++i)
        if (const QLayout *inner = l->itemAt(i)->layout())
            measureLayout(inner,
                          path + "/layout[" + std::to_string(i) + "]" +
                              (inner->objectName().isEmpty() ? "" : "#" + str(inner->objectName())),
                          scale, out);
}

class WindowCheck {
public:
    WindowCheck(const QWidget *window, double k, bool mainWindow) : window_(window), k_(k) {
        // A part that draws at the largest size its room allows, never below 100 %.
        for (const auto *fitted : window->findChildren<designsystem::FittedScale *>())
            fitted_.insert(fitted->context());
        const QSize size = window->size();
        if (mainWindow && size != kDefaultWindow)
            find(window, window->metaObject()->className(),
                 "the main window is " + sizeText(size) + ", not the default window");
        if (!mainWindow && !QRect(QPoint(), kDefaultWindow).contains(QRect(QPoint(), size)))
            find(window, window->metaObject()->className(),
                 "the window of " + sizeText(size) + " is larger than the default");
        walk(window, window->metaObject()->className());
    }

    std::vector<std::string> findings;
    Measures measures;

private:
    static std::string sizeText(QSize s) {
        return std::to_string(s.width()) + "x" + std::to_string(s.height());
    }

    void find(const QWidget *w, const std::string &path, const std::string &what) {
        findings.push_back(describe(w) + " (" + path + "): " + what);
    }

    void walk(const QWidget *w, const std::string &path) {
        check(w, path);
        std::map<std::string, int> seen;
        for (const QObject *o : w->children()) {
            auto *child = qobject_cast<const QWidget *>(o);
            if (!child || child->isWindow())
                continue;
            // Named among all its siblings, shown or not, so that a path names the same widget
            // whichever arrangement shows.
            const std::string part = partOf(child, seen);
            // The menu bar is the desktop's, in the desktop's own font.
            if (!child->isVisible() || qobject_cast<const QMenuBar *>(child))
                continue;
            walk(child, path + "/" + part);
        }
    }

    // The scale `w` draws at: the window's, or a fitted part's own.
    double scaleOf(const QWidget *w, const std::string &path) {
        const hqxthemekit::ThemeContext *context = hqxthemekit::ThemeContext::of(w);
        const double at = context->uiScale();
        if (fitted_.count(context)) {
            if (at > k_ + 1e-9 || at < std::min(1.0, k_) - 1e-9)
                find(w, path,
                     "a fitted part at " + std::to_string(at) + " in a window at " +
                         std::to_string(k_));
            return at;
        }
        if (std::abs(at - k_) > 1e-9 && w->parentWidget() &&
            hqxthemekit::ThemeContext::of(w->parentWidget()) != context)
            find(w, path,
                 "draws at " + std::to_string(at) + " in a window at " + std::to_string(k_));
        return k_;
    }

    void check(const QWidget *w, const std::string &path) {
        if (w != window_) {
            const bool innerEdit = qobject_cast<const QLineEdit *>(w) &&
                                   (qobject_cast<const QComboBox *>(w->parentWidget()) ||
                                    qobject_cast<const QAbstractSpinBox *>(w->parentWidget()));
            if (const std::string s = innerEdit ? std::string() : squashed(w); !s.empty())
                find(w, path, s);
            if (isControl(w) || showsContent(w))
                if (const std::string s = cutOff(w, window_); !s.empty())
                    find(w, path, s);
            if (answersEnter(w))
                if (const std::string s = cutOff(w, window_, false); !s.empty())
                    find(w, path, "answers Enter, yet " + s);
        }
        if (const std::string s = cutText(w); !s.empty())
            find(w, path, s);
        // The line edit inside a combo box or spin box is as high as its box lets it be.
        const bool inner = qobject_cast<const QComboBox *>(w->parentWidget()) ||
                           qobject_cast<const QAbstractSpinBox *>(w->parentWidget());
        const bool standard =
            qobject_cast<const QPushButton *>(w) || qobject_cast<const QComboBox *>(w) ||
            qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
        const double scale = scaleOf(w, path);
        const int controlHeight =
            designsystem::minimumControlHeight(designsystem::controlSizeFor(scale), scale);
        // A control under a style sheet has a look of its own (a chip, a link), not the
        // desktop's.
        if (standard && !inner && w->styleSheet().isEmpty() &&
            w->minimumHeight() != w->maximumHeight() && w->sizeHint().height() + 1 < controlHeight)
            find(w, path,
                 "a standard control " + std::to_string(w->sizeHint().height()) +
                     " px high, less than the " + std::to_string(controlHeight) + " of its size");

        if (showsText(w))
            measures[path + " font"] = {fontPixels(w->font()), scale};
        // What it paints, in whatever font and class: each text in its size, and whole.
        std::map<QString, int> drawn;
        for (const DrawnText &t : drawnTexts(w)) {
            const std::string name = " paints \"" + str(t.text.simplified().left(40)) + "\"[" +
                                     std::to_string(drawn[t.text]++) + "]";
            measures[path + name + " font"] = {t.pixels, scale};
            if (!t.cut.empty() && !scrollsItsText(w))
                find(w, path, name.substr(1) + " cut: " + t.cut);
        }
        // A size fixed to what a layout holds follows its content or its room; a leaf's and a
        // window's width are frames.
        // A message box fixes its size to what it says; Qt pads its texts by fixed pixels.
        const bool messageBox = qobject_cast<const QMessageBox *>(window_);
        const bool frame = !w->layout() && !w->hasHeightForWidth();
        const bool shadowed =
            w == window_ && w->layout() && kPlainShadowWindows.count(w->metaObject()->className());
        // A scroll area's height is its content's or its room's, and it scrolls the rest.
        const bool scrolls = qobject_cast<const QAbstractScrollArea *>(w);
        const double unbounded = std::numeric_limits<double>::infinity();
        if (w->minimumWidth() == w->maximumWidth() && w->minimumWidth() > 0 &&
            (frame || (w == window_ && !messageBox))) {
            const QMargins shadow = shadowed ? w->layout()->contentsMargins() : QMargins();
            measures[path + " fixed width"] = {
                double(w->minimumWidth() - shadow.left() - shadow.right()), scale,
                w == window_ ? double(kDefaultWindow.width()) : unbounded};
        }
        if (w->minimumHeight() == w->maximumHeight() && w->minimumHeight() > 0 && frame && !scrolls)
            measures[path + " fixed height"] = {double(w->minimumHeight()), scale};
        // A container's bounds set on it (a window's least size is its layout's; Qt's own
        // parts are sized by the style).
        if (w != window_ && w->layout() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            const double room = w->parentWidget()->width();
            const auto width = [&](const char *name, int value) {
                measures[path + name] = {double(value), scale, unbounded, false, room};
            };
            if (w->minimumWidth() == w->maximumWidth() && w->minimumWidth() > 0)
                width(" fixed width", w->minimumWidth());
            else {
                if (w->minimumWidth() > 0)
                    width(" least width", w->minimumWidth());
                if (w->maximumWidth() < QWIDGETSIZE_MAX)
                    width(" most width", w->maximumWidth());
            }
        }
        if (w->layout())
            measureLayout(w->layout(), path + "/layout", scale, measures, shadowed);
        // A widget's own padding; a card's holds its shadow too, drawn at its own size.
        const QMargins padding = w->contentsMargins();
        if (!padding.isNull() && !qobject_cast<const hqxthemekit::ThemedCard *>(w) &&
            !(messageBox && w->objectName().startsWith(QLatin1String("qt_msgbox")))) {
            measures[path + " left padding"] = {double(padding.left()), scale};
            measures[path + " top padding"] = {double(padding.top()), scale};
            measures[path + " right padding"] = {double(padding.right()), scale};
            measures[path + " bottom padding"] = {double(padding.bottom()), scale};
        }
    }

    const QWidget *window_;
    double k_;
    std::set<const hqxthemekit::ThemeContext *> fitted_;
};

// The tour's stops are dealt round to this many parts, each a test of its own that runs beside
// the others.
constexpr int kParts = QW_TEST_PARTS;

class ScreenSizesRoad : public ::testing::TestWithParam<int> {};

TEST_P(ScreenSizesRoad, EveryScreenIsWholeAndFollowsTheInterfaceSize) {
    const int part = GetParam();
    const int code = runProgram([part](program::Program &p) {
        shell::MainWindow *main = p.mainWindow();
        ASSERT_EQ(main->size(), kDefaultWindow)
            << "the program opened a window of " << main->width() << "x" << main->height();
        // A desktop whose text size makes the offered sizes the scales 1.0, 1.35 and 1.5 (the
        // offscreen desktop's 9-point text would make them 0.9, 1.215 and 1.35).
        p.context().systemBodySize = [] { return designsystem::SystemScale::kBaseBodySize; };
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        testsupport::ScreenTour tour(p);
        // Each stop's measures at 100 % in light, the base of the other sizes and of dark.
        std::map<std::string, Measures> base;
        // What a stop shows only at a larger size (an arrangement the room asks for there), by
        // stop and size: measured again at 100 % in a window of the same room in points.
        std::map<std::string, std::map<int, Measures>> only;
        // A finding on a part of the window shown beside many stops (the sidebar) is told once
        // per size and appearance.
        std::set<std::string> told;
        // The measures `now` that differ from their base times the size.
        const auto compare = [&](const Measures &at100, const Measures &now, const std::string &at,
                                 std::vector<std::string> &findings, Measures *missing) {
            for (const auto &[what, m] : now) {
                if (arranged(what))
                    continue;
                const auto b = at100.find(what);
                if (b == at100.end()) {
                    if (missing)
                        (*missing)[what] = m;
                    continue;
                }
                const double ratio = m.plain || plainLength(what) ? 1.0 : m.scale / b->second.scale;
                const double expected = std::min(b->second.value * ratio, m.most);
                // Both are whole pixels, rounded from points times the size.
                const double slack = 0.5 + 0.5 * ratio + 0.01;
                // A container nearly as wide as its parent takes the room there is (a column):
                // at 100 % it tells nothing of the size; at a larger size it may stop short of
                // the size, never grow past it.
                const auto roomBound = [](const Measure &x) { return x.value > 0.9 * x.room; };
                if (roomBound(b->second))
                    continue;
                const bool wrong = fittedToRoom(what) || roomBound(m)
                                       ? m.value > expected + slack
                                       : std::abs(m.value - expected) > slack;
                if (wrong && told.insert(at + what).second)
                    findings.push_back(what + ": " + std::to_string(m.value) + " where 100 % has " +
                                       std::to_string(b->second.value));
            }
        };
        const auto report = [](const std::vector<std::string> &findings) {
            std::string all;
            for (const std::string &f : findings)
                all += "\n  " + f;
            EXPECT_TRUE(findings.empty()) << findings.size() << " findings:" << all;
        };
        const std::vector<TourStop> &stops = tour.stops();
        for (const int size : {100, 135, 150})
            for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
                const std::string at =
                    std::to_string(size) +
                    (appearance == Appearance::dark ? " % dark: " : " % light: ");
                tour.setInterfaceSize(size);
                tour.setAppearance(appearance);
                const auto visit = [&](const TourStop &stop, QWidget *shown) {
                    QWidget *window = shown->window();
                    // The projector draws at a scale of its own, which follows its width.
                    const auto *projector =
                        qobject_cast<const features::compete::ProjectorWindow *>(window);
                    const double k =
                        projector ? projector->scale()
                                  : hqxthemekit::ThemeContext::of(main->sceneHost())->uiScale();
                    // With QW_SCREENSHOT_DIR set, every stop is drawn there too, to be looked at.
                    if (const QString dir = qEnvironmentVariable("QW_SCREENSHOT_DIR");
                        !dir.isEmpty()) {
                        QString name = QString::fromStdString(stop.name + " " + at);
                        name.replace(QRegularExpression(QStringLiteral("[^\\w%]+")),
                                     QStringLiteral("-"));
                        QDir().mkpath(dir);
                        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
                    }
                    const WindowCheck c(window, k, window == main);
                    std::vector<std::string> findings;
                    for (const std::string &f : c.findings)
                        if (told.insert(at + f).second)
                            findings.push_back(f);
                    const auto first = base.find(stop.name);
                    if (first == base.end())
                        base[stop.name] = c.measures;
                    else
                        compare(first->second, c.measures, at, findings,
                                projector ? nullptr : &only[stop.name][size]);
                    report(findings);
                };
                for (std::size_t i = std::size_t(part); i < stops.size(); i += kParts) {
                    SCOPED_TRACE(stops[i].name + " at " + at);
                    stops[i].run([&](QWidget *shown) { visit(stops[i], shown); });
                }
            }
        // What shows only at a larger size, against 100 % in a window of the room in points that
        // size had (as wide as the window may be made, where it may not be made that narrow).
        tour.setInterfaceSize(100);
        tour.setAppearance(Appearance::light);
        for (std::size_t i = std::size_t(part); i < stops.size(); i += kParts)
            for (const auto &[size, missing] : only[stops[i].name]) {
                if (missing.empty())
                    continue;
                const QSize room = (QSizeF(kDefaultWindow) * 100.0 / size)
                                       .toSize()
                                       .expandedTo(main->minimumSize());
                main->resize(room);
                EXPECT_TRUE(testsupport::waitUntil([&] { return main->size() == room; }));
                testsupport::flushEvents();
                const std::string at = std::to_string(size) + " % against 100 % in " +
                                       std::to_string(room.width()) + "x" +
                                       std::to_string(room.height()) + ": ";
                SCOPED_TRACE(stops[i].name + " at " + at);
                stops[i].run([&](QWidget *shown) {
                    const WindowCheck c(shown->window(), 1.0, false);
                    std::vector<std::string> findings;
                    compare(c.measures, missing, at, findings, nullptr);
                    report(findings);
                });
                main->resize(kDefaultWindow);
                EXPECT_TRUE(testsupport::waitUntil([&] { return main->size() == kDefaultWindow; }));
                testsupport::flushEvents();
            }
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Part, ScreenSizesRoad, ::testing::Range(0, kParts));

} // namespace
