/*
 * Paints the form's cards, buttons, texts and icons with QPainter, wraps a plain text editor in a
 * card, and gives screen readers a fitting role for painted faces and texts. Appearance is pushed
 * in: a setLook or setIcon call stores values and schedules a repaint, and paintEvent later reads
 * only what was stored. Sizing and painting share the same measurements, so a change to one
 * calculation has to be mirrored in the other. Text measurement is cached per widget and must be
 * dropped whenever the text or font changes. Two helpers at the end empty a layout and wrap
 * content in a window-modal dialog.
 */
#include "HQXFeedbackKit/FeedbackWidgets.h"

#include "HQXFeedbackKit/FeedbackScreenshots.h"
#include "Platform/FocusRing.h"
#include "Platform/SystemIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hqxfeedbackkit {

namespace {

// A negative radius asks for a pill: half the height. Other radii are capped at that half, so for
// a height of 32, both -1 and 20 give 16.
QPainterPath roundedPath(QRectF rect, double radius) {
    QPainterPath path;
    const double r = radius < 0 ? rect.height() / 2 : std::min(radius, rect.height() / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

// The half-pixel inset centres the 1-wide pen inside the outermost pixels: a 100-wide rect gives a
// path from 0.5 to 99.5, whose stroke covers 0 to 100 and is not clipped. An invalid or fully
// transparent colour skips its part.
void paintShape(QPainter &p, QRectF rect, const QColor &fill, const QColor &stroke, double radius) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = roundedPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    if (fill.isValid() && fill.alpha() > 0)
        p.fillPath(path, fill);
    if (stroke.isValid() && stroke.alpha() > 0) {
        p.setPen(QPen(stroke, 1));
        p.drawPath(path);
    }
}

} // namespace

// Scales the alpha the colour already has instead of replacing it: 0.5 applied to a
// half-transparent colour gives 0.25.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

FeedbackCard::FeedbackCard(QWidget *parent) : QWidget(parent) {}

void FeedbackCard::setLook(QColor fill, QColor stroke, double radius) {
    // An unchanged look returns early, so callers can set it on each refresh without causing a
    // repaint.
    if (fill == fill_ && stroke == stroke_ && radius == radius_)
        return;
    fill_ = fill;
    stroke_ = stroke;
    radius_ = radius;
    update();
}

void FeedbackCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintShape(p, rect(), fill_, stroke_, radius_);
}

namespace {

// A button face that takes no click and no focus (an icon tile, a reward pill) is a picture or a
// text to a screen reader, not a button.
class FaceAccessible : public QAccessibleWidget {
public:
    // The role is settled here, from the text the face has when the interface is created; the name
    // below is read afresh at each query.
    explicit FaceAccessible(FeedbackButton *face)
        : QAccessibleWidget(face, face->text().isEmpty() ? QAccessible::Graphic
                                                         : QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<FeedbackButton *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// A painted text read as what it shows.
class TextAccessible : public QAccessibleWidget {
public:
    explicit TextAccessible(FeedbackText *text)
        : QAccessibleWidget(text, QAccessible::StaticText) {}
    // Asked at each query, so a text that becomes a heading later is announced as one.
    QAccessible::Role role() const override {
        return label()->isHeading() ? QAccessible::Heading : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        // An explicitly set accessible name wins over the painted text.
        if (t == QAccessible::Name)
            return label()->accessibleName().isEmpty() ? label()->text()
                                                       : label()->accessibleName();
        return QAccessibleWidget::text(t);
    }

private:
    FeedbackText *label() const { return static_cast<FeedbackText *>(widget()); }
};

// Qt calls this with a class name taken from the object's meta-object. The strings must therefore
// match the namespace and class names exactly, or the casts are never reached and the roles are
// lost. Returning null leaves the object to Qt's other factories, which is how a clickable or
// focusable button keeps its ordinary button role.
QAccessibleInterface *faceAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("hqxfeedbackkit::FeedbackText"))
        return new TextAccessible(static_cast<FeedbackText *>(object));
    if (className != QLatin1String("hqxfeedbackkit::FeedbackButton"))
        return nullptr;
    auto *button = static_cast<FeedbackButton *>(object);
    if (!button->testAttribute(Qt::WA_TransparentForMouseEvents) ||
        button->focusPolicy() != Qt::NoFocus)
        return nullptr;
    return new FaceAccessible(button);
}

} // namespace

namespace {
void installAccessible() {
    // The static's initialiser runs once, so the factory is registered a single time however many
    // widgets are constructed.
    static const bool installed = (QAccessible::installFactory(&faceAccessible), true);
    Q_UNUSED(installed);
}
} // namespace

FeedbackButton::FeedbackButton(QWidget *parent) : QAbstractButton(parent) {
    installAccessible();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void FeedbackButton::setLook(const ButtonLook &look) {
    if (look == look_)
        return;
    look_ = look;
    // The timer exists only while the look is busy. Each 60 ms tick turns the arc by 30 degrees,
    // so a full turn takes 12 ticks, or 720 ms.
    if (look_.busy && !busyTimer_) {
        busyTimer_ = new QTimer(this);
        busyTimer_->setInterval(60);
        connect(busyTimer_, &QTimer::timeout, this, [this] {
            busyAngle_ = (busyAngle_ + 30) % 360;
            update();
        });
        busyTimer_->start();
    } else if (!look_.busy && busyTimer_) {
        delete busyTimer_;
        busyTimer_ = nullptr;
    }
    // Icon, font, spacing and padding all feed sizeHint, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize FeedbackButton::sizeHint() const {
    const QFontMetrics fm(look_.font);
    // A busy button reserves the icon's room even without an icon, because the spinner is drawn
    // there. With a text width of 60, an icon of 16, spacing 6 and padding of 12 on each side, the
    // hint is 106 wide.
    const bool hasIcon = !look_.icon.isEmpty() || look_.busy;
    // A little slack: elidedText cuts a text given exactly its rounded advance.
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text()) + 3;
    int w =
        textWidth + (hasIcon ? look_.iconSide : 0) + (hasIcon && textWidth > 0 ? look_.spacing : 0);
    int h = std::max(text().isEmpty() ? 0 : fm.height(), hasIcon ? look_.iconSide : 0);
    w += look_.padding.left() + look_.padding.right();
    h += look_.padding.top() + look_.padding.bottom();
    return {w, h};
}

// Equal to the full hint, so a layout honouring it does not squeeze the label; paintEvent elides
// only when the button is made narrower anyway.
QSize FeedbackButton::minimumSizeHint() const {
    return sizeHint();
}

void FeedbackButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor fill = look_.fill;
    if (isDown() && fill.isValid())
        fill = fill.darker(112);
    paintShape(p, rect(), fill, look_.stroke, look_.radius);
    // The program's focus ring in the accent; the text's colour over a face filled with it.
    if (platform::focusShown(this)) {
        const FeedbackAppearance &app = FeedbackAppearanceContext::of(this)->appearance();
        const QRectF face = QRectF(rect());
        const double radius =
            look_.radius < 0 ? std::min(face.width(), face.height()) / 2 : look_.radius;
        platform::paintFocusRing(p, face, radius,
                                 fill == app.accent ? look_.foreground : app.accent, app.scale);
    }

    const QRect inner = rect().marginsRemoved(look_.padding);
    const QFontMetrics fm(look_.font);
    const bool hasIcon = !look_.icon.isEmpty() || look_.busy;
    // Room for the icon and its gap comes off first; the floor of 0 keeps a very narrow button
    // from passing a negative width.
    const QString shown =
        fm.elidedText(text(), Qt::ElideRight,
                      std::max(0, inner.width() - (hasIcon ? look_.iconSide + look_.spacing : 0)));
    const int textWidth = shown.isEmpty() ? 0 : fm.horizontalAdvance(shown);
    const int contentWidth =
        textWidth + (hasIcon ? look_.iconSide : 0) + (hasIcon && textWidth > 0 ? look_.spacing : 0);
    // Leading content starts at the padding; otherwise icon and text are centred as one block. An
    // inner width of 200 with content of 82 starts 59 in.
    int x = look_.leading ? inner.left() : inner.left() + (inner.width() - contentWidth) / 2;
    const int cy = inner.top() + inner.height() / 2;
    if (look_.busy) {
        const int s = look_.iconSide;
        // The 1.5 inset keeps the 2-wide round pen inside the icon's square.
        QRectF arc(x + 1.5, cy - s / 2.0 + 1.5, s - 3, s - 3);
        p.setPen(QPen(look_.foreground, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the negated start
        // angle makes the spinner turn clockwise. The 270-degree span leaves a quarter open.
        p.drawArc(arc, -busyAngle_ * 16, 270 * 16);
        x += s + (textWidth > 0 ? look_.spacing : 0);
    } else if (hasIcon) {
        const QColor tint = look_.iconColor.isValid() ? look_.iconColor : look_.foreground;
        const QPixmap icon =
            platform::SystemIcons::pixmap(look_.icon, look_.iconSide, tint, devicePixelRatioF());
        p.drawPixmap(QPoint(x, cy - look_.iconSide / 2), icon);
        x += look_.iconSide + (textWidth > 0 ? look_.spacing : 0);
    }
    if (!shown.isEmpty()) {
        p.setFont(look_.font);
        p.setPen(look_.foreground);
        p.drawText(QRect(x, inner.top(), textWidth + 1, inner.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
}

FeedbackText::FeedbackText(QWidget *parent) : QWidget(parent) {
    installAccessible();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not consult heightForWidth, and wrapped text would not get
    // its height from the width it is given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FeedbackText::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    forgetLines();
    updateGeometry();
    update();
    // With an explicit accessible name the announced name has not changed, so no event is sent.
    if (QAccessible::isActive() && accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void FeedbackText::setLook(const QFont &font, const QColor &color, int maxLines,
                           Qt::Alignment alignment) {
    if (font == this->font() && color == color_ && maxLines == maxLines_ && alignment == alignment_)
        return;
    setFont(font);
    color_ = color;
    maxLines_ = maxLines;
    alignment_ = alignment;
    // The cached widths and line counts belong to the old font, so they go before the layout asks
    // for sizes again.
    forgetLines();
    updateGeometry();
    update();
}

void FeedbackText::setWrap(bool wrap) {
    wrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    forgetLines();
    updateGeometry();
}

void FeedbackText::setWholeLineHint(bool whole) {
    if (whole == wholeLine_)
        return;
    wholeLine_ = whole;
    updateGeometry();
}

// A natural width of -1 means not yet measured. The emptied line slots hold width 0, which no
// lookup matches because wrappedLines raises its width to at least 1.
void FeedbackText::forgetLines() {
    naturalWidth_ = -1;
    lines_ = {};
}

// The font can also change without setLook, for instance by inheritance from a parent, and the
// cached measurements must not outlive it.
void FeedbackText::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        forgetLines();
    QWidget::changeEvent(event);
}

namespace {

// The lines of `text` laid out at `width`.
std::vector<std::pair<int, int>> lineRanges(const QString &text, const QFont &font, int width) {
    std::vector<std::pair<int, int>> out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the range is read, since it decides how much text the line
        // takes.
        line.setLineWidth(std::max(1, width));
        out.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

} // namespace

// The line count after the cap: five wrapped lines with a maximum of 2 give 2, while a maximum of
// 0 or less means no limit. Empty text counts 0 lines and so takes no height.
int FeedbackText::shownLines(int width) const {
    if (text_.isEmpty())
        return 0;
    if (!wrap_)
        return 1;
    const int n = wrappedLines(width);
    return maxLines_ > 0 ? std::min(n, maxLines_) : n;
}

int FeedbackText::naturalWidth() const {
    if (naturalWidth_ < 0) {
        const QFontMetrics fm(font());
        naturalWidth_ = 0;
        for (const QString &line : text_.split(u'\n'))
            naturalWidth_ = std::max(naturalWidth_, fm.horizontalAdvance(line));
    }
    return naturalWidth_;
}

int FeedbackText::wrappedLines(int width) const {
    width = std::max(1, width);
    // A single line that fits needs no layout.
    if (width > naturalWidth() && !text_.contains(u'\n'))
        return 1;
    for (const auto &[w, n] : lines_)
        if (w == width)
            return n;
    const int n = int(lineRanges(text_, font(), width).size());
    // The slots are overwritten in turn, so repeated queries for a few recent widths skip the
    // layout. The count is stored before the line cap, which is why changing the cap alone would
    // not make it wrong.
    lines_[nextLines_] = {width, n};
    nextLines_ = (nextLines_ + 1) % lines_.size();
    return n;
}

QSize FeedbackText::sizeHint() const {
    const QFontMetrics fm(font());
    int w = naturalWidth();
    // Wrapping text asks for at most 420 plus 1 in width, unless the whole line is wanted; a text
    // 900 wide then gets the height of its lines at 421.
    if (wrap_ && !wholeLine_)
        w = std::min(w, 420);
    return {w + 1, wrap_ ? heightForWidth(w + 1) : fm.height()};
}

QSize FeedbackText::minimumSizeHint() const {
    const QFontMetrics fm(font());
    // Wrapping text may shrink to about six average characters, whereas unwrapped text asks for
    // its full width.
    return {wrap_ ? std::min(fm.averageCharWidth() * 6, sizeHint().width()) : sizeHint().width(),
            text_.isEmpty() ? 0 : fm.height()};
}

int FeedbackText::heightForWidth(int width) const {
    // Uses the same line spacing that paintEvent steps by, so the height given here holds the
    // lines drawn there.
    return shownLines(width) * QFontMetrics(font()).lineSpacing();
}

void FeedbackText::paintEvent(QPaintEvent *) {
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(color_);
    const QFontMetrics fm(font());
    if (!wrap_) {
        p.drawText(rect(), Qt::AlignVCenter | alignment_,
                   fm.elidedText(text_, Qt::ElideRight, width()));
        return;
    }
    const int shown = shownLines(width());
    // Follows the same one-line shortcut as wrappedLines. The ranges and the shown count must come
    // from the same text, font and width, since the loop indexes the ranges by that count.
    const auto lines = wrappedLines(width()) == 1 && !text_.contains(u'\n')
                           ? std::vector<std::pair<int, int>>{{0, int(text_.size())}}
                           : lineRanges(text_, font(), width());
    int y = 0;
    for (int i = 0; i < shown; ++i) {
        QString line = text_.mid(lines[i].first, lines[i].second);
        const bool cut = i == shown - 1 && shown < int(lines.size());
        // The ellipsis is added before eliding, so it shows that lines follow even when this line
        // fits; if the two together are too wide, elidedText shortens the line further.
        if (cut)
            line = fm.elidedText(line.trimmed() + QStringLiteral("…"), Qt::ElideRight, width());
        else
            line = line.trimmed();
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), alignment_ | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

FeedbackIcon::FeedbackIcon(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FeedbackIcon::setIcon(const QString &name, int side, const QColor &color) {
    if (name == name_ && side == side_ && color == color_)
        return;
    name_ = name;
    side_ = side;
    color_ = color;
    setFixedSize(side, side);
    update();
}

FeedbackErrorLine::FeedbackErrorLine(QWidget *parent)
    : QWidget(parent), icon_(new FeedbackIcon(this)), text_(new FeedbackText(this)) {
    setObjectName(QStringLiteral("ErrorLine"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Top alignment keeps the icon beside the first line when the message wraps.
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
}

void FeedbackErrorLine::setLook(const FeedbackAppearance &app) {
    icon_->setIcon(QStringLiteral("exclamationmark.triangle.fill"), app.px(14), app.danger);
    text_->setLook(app.font(13, QFont::Normal), app.danger);
}

// No value hides the whole row, so it takes no room in its layout, and also clears the old
// message.
void FeedbackErrorLine::setError(const std::optional<QString> &text) {
    setVisible(text.has_value());
    text_->setText(text.value_or(QString()));
}

void FeedbackIcon::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The pixmap is requested at the current device pixel ratio on each paint, so it follows a
    // move to a screen with another scale.
    p.drawPixmap(0, 0, platform::SystemIcons::pixmap(name_, side_, color_, devicePixelRatioF()));
}

FeedbackTextEditor::FeedbackTextEditor(QWidget *parent)
    : FeedbackCard(parent), editor_(new QPlainTextEdit(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(editor_);
    editor_->setFrameShape(QFrame::NoFrame);
    // Viewport, editor and style sheet are all kept from painting a background, so the card's fill
    // shows through behind the text.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    // Tab moves on to the next control instead of typing a tab character, so keyboard users can
    // leave the field.
    editor_->setTabChangesFocus(true);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
}

void FeedbackTextEditor::setFieldLook(QColor fill, QColor stroke, double radius, int padding,
                                      int minHeight, int maxHeight, const QFont &font,
                                      const QColor &text, const QColor &placeholder) {
    setLook(fill, stroke, radius);
    layout()->setContentsMargins(padding, padding, padding, padding);
    setMinimumHeight(minHeight);
    setMaximumHeight(maxHeight);
    editor_->setFont(font);
    // Starts from the editor's own palette, so roles other than these two keep their colours.
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::PlaceholderText, placeholder);
    editor_->setPalette(pal);
}

// Empties a layout but leaves the layout object itself for reuse. Widgets are hidden at once
// because deleteLater keeps them alive until the event loop runs, and that delay lets one of them
// trigger the clearing from its own signal. Nested layouts are emptied first, since deleting a
// layout does not delete the widgets it manages.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

// Returns the dialog without showing it. The dialog takes ownership of the content, which must not
// be null, and deletes itself on close, so pointers to either are invalid after that unless
// guarded.
QDialog *makeSheet(QWidget *owner, QWidget *content, const QString &title, QSize minimum,
                   QSize ideal) {
    auto *dialog = new QDialog(owner);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setProperty(FeedbackDiagnosticsCollector::kitDialogProperty, true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(dialog);
    layout->addWidget(content);
    dialog->setMinimumSize(minimum);
    dialog->resize(ideal);
    return dialog;
}

} // namespace hqxfeedbackkit
