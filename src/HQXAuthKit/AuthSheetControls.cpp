/*
 * Draws the sign-in sheet's buttons, field frame, message symbols and waiting arc with the
 * colours, fonts and scale of the look they are given. A layout asks the size methods first and
 * painting later measures again, so the room reserved and the room drawn in must be changed
 * together. One shared painter supplies the symbols. The buttons that draw a focus ring ask the
 * platform layer whether to show it.
 */
#include "HQXAuthKit/AuthSheetControls.h"
#include "Platform/FocusRing.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hqxauthkit {

namespace {

// Points to whole pixels, rounded to the nearest: at a scale of 1.25, 28 points give 35 and 12
// give 15. Painting code that can use fractions multiplies by the scale itself.
int pt(double points, const AuthAppearance &look) {
    return static_cast<int>(std::lround(points * look.scale));
}

QPainterPath rounded(const QRectF &r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

// Draws in the largest square centred in the box: a box of 20 by 12 uses 12 by 12 and leaves 4
// free on the left and right. The cases give positions as fractions of that square, from 0 to 1.
// The painter's state is saved first and restored after the switch, so a case may change pen and
// brush freely, but it must leave by break and not by return.
void paintGlyph(QPainter &p, const QRectF &box, AuthGlyph glyph, const QColor &color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // The stroke grows with the symbol but stays at least 1.2 wide: a side of 20 gives 2.2, while
    // a side of 10 would give 1.1 and gets 1.2.
    QPen pen(color, std::max(1.2, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    switch (glyph) {
    case AuthGlyph::chevronLeft:
        p.drawPolyline(QPolygonF({at(0.62, 0.2), at(0.34, 0.5), at(0.62, 0.8)}));
        break;
    case AuthGlyph::xmark:
        p.drawLine(at(0.25, 0.25), at(0.75, 0.75));
        p.drawLine(at(0.75, 0.25), at(0.25, 0.75));
        break;
    case AuthGlyph::envelope: {
        p.drawPath(rounded(QRectF(at(0.08, 0.22), at(0.92, 0.78)), s * 0.08));
        p.drawPolyline(QPolygonF({at(0.12, 0.28), at(0.5, 0.55), at(0.88, 0.28)}));
        break;
    }
    case AuthGlyph::exclamation: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(r.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        // The mark is white whatever the colour, so `color` paints only the disc and has to stand
        // out against white.
        p.setPen(QPen(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.5, 0.27), at(0.5, 0.56));
        // With a round cap a single point comes out as a dot as wide as the pen.
        p.drawPoint(at(0.5, 0.74));
        break;
    }
    case AuthGlyph::eye:
    case AuthGlyph::eyeSlash: {
        QPainterPath lid;
        lid.moveTo(at(0.06, 0.5));
        lid.quadTo(at(0.5, 0.1), at(0.94, 0.5));
        lid.quadTo(at(0.5, 0.9), at(0.06, 0.5));
        p.drawPath(lid);
        p.setBrush(color);
        p.drawEllipse(at(0.5, 0.5), s * 0.12, s * 0.12);
        // Both cases share the lid and the pupil; the struck eye only adds this line on top.
        if (glyph == AuthGlyph::eyeSlash)
            p.drawLine(at(0.14, 0.86), at(0.86, 0.14));
        break;
    }
    case AuthGlyph::faceid: {
        // End of the bracket arms: each runs from 0.08 to 0.28, and 1 - c mirrors that to 0.72 on
        // the far side.
        const double c = 0.28;
        p.drawPolyline(QPolygonF({at(0.08, c), at(0.08, 0.08), at(c, 0.08)}));
        p.drawPolyline(QPolygonF({at(1 - c, 0.08), at(0.92, 0.08), at(0.92, c)}));
        p.drawPolyline(QPolygonF({at(0.08, 1 - c), at(0.08, 0.92), at(c, 0.92)}));
        p.drawPolyline(QPolygonF({at(1 - c, 0.92), at(0.92, 0.92), at(0.92, 1 - c)}));
        p.drawLine(at(0.36, 0.36), at(0.36, 0.44));
        p.drawLine(at(0.64, 0.36), at(0.64, 0.44));
        p.drawPolyline(QPolygonF({at(0.5, 0.36), at(0.5, 0.56), at(0.45, 0.56)}));
        QPainterPath smile;
        smile.moveTo(at(0.34, 0.68));
        smile.quadTo(at(0.5, 0.8), at(0.66, 0.68));
        p.drawPath(smile);
        break;
    }
    case AuthGlyph::personKey: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(at(0.36, 0.28), s * 0.17, s * 0.17);
        QPainterPath body;
        body.moveTo(at(0.04, 0.9));
        body.quadTo(at(0.06, 0.5), at(0.36, 0.52));
        body.quadTo(at(0.6, 0.52), at(0.66, 0.7));
        body.lineTo(at(0.66, 0.9));
        body.closeSubpath();
        p.drawPath(body);
        // The person was filled with no pen. The key is drawn in outline, with a stroke thinner
        // than the shared one.
        p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at(0.82, 0.5), s * 0.1, s * 0.1);
        p.drawLine(at(0.82, 0.6), at(0.82, 0.94));
        p.drawLine(at(0.82, 0.8), at(0.92, 0.8));
        break;
    }
    case AuthGlyph::apple: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath fruit;
        fruit.addEllipse(QRectF(at(0.14, 0.3), at(0.56, 0.94)));
        fruit.addEllipse(QRectF(at(0.44, 0.3), at(0.86, 0.94)));
        // The two ellipses overlap between 0.44 and 0.56. A painter path fills by the odd-even
        // rule, which would leave that strip empty, so simplified() first joins them into one
        // outline.
        p.drawPath(fruit.simplified());
        QPainterPath leaf;
        leaf.moveTo(at(0.5, 0.28));
        leaf.quadTo(at(0.52, 0.06), at(0.7, 0.04));
        leaf.quadTo(at(0.68, 0.24), at(0.5, 0.28));
        p.drawPath(leaf);
        break;
    }
    }
    p.restore();
}

// ---- AuthButton

void AuthButton::keyPressEvent(QKeyEvent *event) {
    // Return and Enter both press the button. Enter on the number pad arrives with the keypad
    // modifier set, so that bit is taken out before testing that no modifier is held.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // Holding the key down sends repeated presses. Only the first one clicks; the repeats are
        // still accepted, so they do not travel on to a parent widget.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- AuthRoundButton

AuthRoundButton::AuthRoundButton(AuthGlyph glyph, const QColor &symbol, const AuthAppearance &look,
                                 QWidget *parent)
    : AuthButton(parent), glyph_(glyph), symbol_(symbol), look_(look) {
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the button, but a mouse click does not give it the focus.
    setFocusPolicy(Qt::TabFocus);
    // The size is fixed once, here. sizeHint() reads look_, which the initialiser list has already
    // set.
    setFixedSize(sizeHint());
}

QSize AuthRoundButton::sizeHint() const {
    const int d = pt(28, look_);
    return {d, d};
}

void AuthRoundButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(look_.surfaceAlt);
    p.drawEllipse(QRectF(rect()));
    const double side = 12 * look_.scale;
    const QPointF c = QRectF(rect()).center();
    paintGlyph(p, QRectF(c.x() - side / 2, c.y() - side / 2, side, side), glyph_, symbol_);
    // A corner radius of half the height makes the ring a circle, like the face.
    if (platform::focusShown(this))
        platform::paintFocusRing(p, QRectF(rect()), height() / 2.0, look_.accent, look_.scale);
}

// ---- AuthWideButton

AuthWideButton::AuthWideButton(const QString &title, Style style, const AuthAppearance &look,
                               QWidget *parent)
    : AuthButton(parent), style_(std::move(style)), look_(look) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFont(look_.font(style_.fontSize, QFont::DemiBold));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The title may wrap, so the height depends on the width. Without this flag a layout would not
    // ask heightForWidth(), and a second line would get no room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AuthWideButton::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    update();
}

QSize AuthWideButton::sizeHint() const {
    // The preferred width holds the title on one line. A layout may go down to minimumSizeHint(),
    // and the title then wraps.
    return {fontMetrics().horizontalAdvance(text()) + pt(60, look_), pt(style_.height, look_)};
}

QSize AuthWideButton::minimumSizeHint() const {
    return {pt(120, look_), pt(style_.height, look_)};
}

// The badge comes before the symbol and the symbol before the busy arc. paintEvent() tests in the
// same order; if the two differed, an icon would be drawn at the size of another. The arc
// therefore appears only on a button with neither badge nor symbol.
double AuthWideButton::iconSide() const {
    return style_.googleBadge ? 22 * look_.scale
           : style_.glyph     ? 16 * look_.scale
           : busy_            ? 14 * look_.scale
                              : 0;
}

int AuthWideButton::textRoom(int width) const {
    const double icon = iconSide();
    // Takes off 32 points of side margin, then the icon and its gap. At scale 1, a width of 300
    // leaves 268 without an icon and 300 - 32 - 24 = 244 with a 16-point symbol. The floor of 1
    // keeps the rectangle valid on a very narrow button.
    return std::max(1,
                    width - pt(32, look_) - int(std::ceil(icon > 0 ? icon + 8 * look_.scale : 0)));
}

int AuthWideButton::heightForWidth(int width) const {
    // The rectangle is far taller than any title needs, so only its width limits the text and the
    // result is the height of the wrapped lines.
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, textRoom(width), 100000),
                                                   Qt::TextWordWrap | Qt::AlignCenter, text());
    // The style's height is the minimum. At scale 1, two lines of 20 pixels each need 40 + 20 =
    // 60, so a style height of 48 grows to 60, while one line stays at 48.
    return std::max(pt(style_.height, look_), lines.height() + pt(20, look_));
}

void AuthWideButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An outline is centred on its path. Moving the path in by half a pixel keeps the whole
    // 1-pixel line inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = rounded(r, look_.controlRadius * look_.scale);
    // A button that cannot be pressed now looks it: faded, its fill too.
    if (!isEnabled())
        p.setOpacity(0.45);
    QColor fill = style_.fill;
    // A factor of 112 divides the colour's brightness by 1.12 while the button is held down.
    if (isDown())
        fill = fill.darker(112);
    p.fillPath(shape, fill);
    if (style_.outline)
        p.strokePath(shape, QPen(*style_.outline, 1));
    // The keyboard's place: the accent ring; on a face filled with the accent, in its content.
    if (platform::focusShown(this))
        platform::paintFocusRing(p, r, look_.controlRadius * look_.scale,
                                 style_.fill == look_.accent ? style_.content : look_.accent,
                                 look_.scale);

    // Icon, gap of 8 points, title: centred as one block; a title too wide for one line wraps.
    const double gap = 8 * look_.scale;
    const double iconSide = this->iconSide();
    const int flags = Qt::TextWordWrap | Qt::AlignCenter;
    // Uses the same room and flags as heightForWidth(), so the lines break where the height was
    // worked out for them.
    const QRectF textBox =
        fontMetrics().boundingRect(QRect(0, 0, textRoom(width()), 100000), flags, text());
    const double textWidth = textBox.width();
    // At scale 1, a 16-point symbol and a title 100 wide make a block of 16 + 8 + 100 = 124, which
    // starts 62 left of the centre. Without an icon the gap is dropped too, so the title alone is
    // centred.
    const double total = iconSide + (iconSide > 0 ? gap : 0) + textWidth;
    double x = r.center().x() - total / 2;
    const double cy = r.center().y();
    if (style_.googleBadge) {
        QColor tint = look_.accent;
        tint.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(QRectF(x, cy - iconSide / 2, iconSide, iconSide));
        QFont g = look_.font(15, QFont::Bold);
        p.setFont(g);
        p.setPen(look_.accent);
        p.drawText(QRectF(x, cy - iconSide / 2, iconSide, iconSide), Qt::AlignCenter,
                   QStringLiteral("G"));
    } else if (style_.glyph) {
        paintGlyph(p, QRectF(x, cy - iconSide / 2, iconSide, iconSide), *style_.glyph,
                   style_.content);
    } else if (busy_) {
        p.setPen(QPen(style_.content, 2 * look_.scale, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at the top and covers three quarters of the circle.
        p.drawArc(QRectF(x, cy - iconSide / 2, iconSide, iconSide), 90 * 16, 270 * 16);
    }
    if (iconSide > 0)
        x += iconSide + gap;
    // The branches above may have left the badge's font or another pen in the painter, so both are
    // set again for the title.
    p.setFont(font());
    p.setPen(style_.content);
    // The box is 2 pixels wider than measured, so a small rounding difference does not push the
    // last word onto a new line.
    p.drawText(QRectF(x, cy - textBox.height() / 2, textWidth + 2, textBox.height()), flags,
               text());
}

// ---- AuthLinkButton

AuthLinkButton::AuthLinkButton(const QString &title, const QColor &color, const QFont &font,
                               std::optional<AuthGlyph> glyph, QWidget *parent)
    : AuthButton(parent), color_(color), glyph_(glyph) {
    setText(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // As with the wide button, this makes layouts ask for the height that fits the wrapped title.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AuthLinkButton::setColor(const QColor &color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void AuthLinkButton::setFocusRing(const QColor &color, double scale) {
    ringColor_ = color;
    ringScale_ = scale;
    // The scale sets the ring's width, which is part of each size below, so the layout has to
    // measure again; a repaint alone would keep the old room.
    updateGeometry();
    update();
}

int AuthLinkButton::iconRoom() const {
    // The symbol is painted at 0.9 of the font height, so the rest is the gap before the text: a
    // height of 20 reserves 24, of which 18 is symbol and 6 is gap.
    return glyph_ ? fontMetrics().height() + 4 : 0;
}

int AuthLinkButton::ringRoom() const {
    // Rounded up with one pixel to spare: a ring 2.5 wide takes 4. The sizes count it on both
    // sides whether the ring shows or not, so gaining focus does not move the text.
    return int(std::ceil(platform::focusRingWidth(ringScale_))) + 1;
}

QSize AuthLinkButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(text()) + iconRoom() + 2 + 2 * ringRoom(),
            fm.height() + 4 + 2 * ringRoom()};
}

QSize AuthLinkButton::minimumSizeHint() const {
    // Its longest word: the rest wraps.
    const QFontMetrics fm = fontMetrics();
    int word = 0;
    for (const QString &w : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, fm.horizontalAdvance(w));
    return {word + iconRoom() + 2 + 2 * ringRoom(), fm.height() + 4 + 2 * ringRoom()};
}

int AuthLinkButton::heightForWidth(int width) const {
    // The room the text is drawn in: all beside the icon.
    const QRect lines = fontMetrics().boundingRect(
        QRect(0, 0, std::max(1, width - iconRoom() - 2 * ringRoom()), 100000), Qt::TextWordWrap,
        text());
    // Keeps at least one line of the font's height, even if the text measures less.
    return std::max(lines.height(), fontMetrics().height()) + 4 + 2 * ringRoom();
}

void AuthLinkButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.5);
    // Room all round for the ring.
    const int room = ringRoom();
    QRectF r = QRectF(rect()).adjusted(room, room, -room, -room);
    if (glyph_) {
        const double side = fontMetrics().height() * 0.9;
        paintGlyph(p, QRectF(r.left(), r.center().y() - side / 2, side, side), *glyph_, color_);
        r.setLeft(r.left() + iconRoom());
    }
    p.setFont(font());
    p.setPen(color_);
    p.drawText(r, Qt::AlignVCenter | alignment_ | Qt::TextWordWrap, text());
    if (platform::focusShown(this)) {
        // Ends any fading used for the text, so the ring is drawn at full strength.
        p.setOpacity(1);
        // Until setFocusRing() has given a valid colour, the ring takes the text's colour.
        platform::paintFocusRing(p, QRectF(rect()), 4 * ringScale_,
                                 ringColor_.isValid() ? ringColor_ : color_, ringScale_);
    }
}

// ---- AuthEyeButton

AuthEyeButton::AuthEyeButton(bool shown, const QFont &font, const AuthAppearance &look,
                             QWidget *parent)
    : AuthButton(parent), shown_(shown), look_(look) {
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AuthEyeButton::setShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    update();
}

QSize AuthEyeButton::sizeHint() const {
    // Room around the symbol for the focus ring.
    const int side = fontMetrics().height() + pt(4, look_);
    return {side, side};
}

void AuthEyeButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.5);
    // With a font height of 20 at scale 1 the button is 24 wide and the symbol 16, which leaves 4
    // on each side for the ring.
    const double side = fontMetrics().height() * 0.8;
    const QPointF c = QRectF(rect()).center();
    // The struck eye goes with the shown state and the plain eye with the hidden one, so the
    // symbol tells what a press leads to.
    paintGlyph(p, QRectF(c.x() - side / 2, c.y() - side / 2, side, side),
               shown_ ? AuthGlyph::eyeSlash : AuthGlyph::eye, look_.textSecondary);
    if (platform::focusShown(this)) {
        p.setOpacity(1);
        platform::paintFocusRing(p, QRectF(rect()), 7 * look_.scale, look_.accent, look_.scale);
    }
}

// ---- AuthField

AuthField::AuthField(const AuthAppearance &look, const QFont &font, QWidget *parent)
    : QFrame(parent), look_(look), edit_(new QLineEdit(this)) {
    auto *row = new QHBoxLayout(this);
    const int inset = pt(12, look_);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(pt(8, look_));
    // The edit gives up its own frame, and its base colour becomes transparent below, so that the
    // rounded face drawn by paintEvent() is seen behind the text.
    edit_->setFrame(false);
    edit_->setFont(font);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, look_.text);
    QColor placeholder = look_.textSecondary;
    pal.setColor(QPalette::PlaceholderText, placeholder);
    pal.setColor(QPalette::Highlight, look_.accent);
    pal.setColor(QPalette::HighlightedText, look_.onAccent);
    // palette() gave a copy to work on; the colours take effect only when it is set back.
    edit_->setPalette(pal);
    // Turns off the native focus ring on macOS, since the field shows focus through its border
    // colour.
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(edit_, 1);
}

AuthEyeButton *AuthField::addEyeButton(bool shown) {
    auto *eye = new AuthEyeButton(shown, edit_->font(), look_, this);
    // The cast relies on the constructor having installed a QHBoxLayout, so a change of layout
    // type there must be made here too. Stretch 0 keeps the eye at its own size while the edit,
    // with stretch 1, takes the remaining width. The field owns the button as its parent, and each
    // call adds another one.
    static_cast<QHBoxLayout *>(layout())->addWidget(eye, 0, Qt::AlignVCenter);
    return eye;
}

void AuthField::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape =
        rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look_.controlRadius * look_.scale);
    p.fillPath(shape, look_.surfaceAlt);
    p.strokePath(shape, QPen(edit_->hasFocus() ? look_.accent : look_.border, 1));
}

// ---- AuthMessageLine

namespace {

// Gives a symbol a widget of its own, so that it can take a place in a layout beside ordinary
// labels.
class GlyphLabel : public QWidget {
public:
    GlyphLabel(AuthGlyph glyph, const QColor &color, int side, QWidget *parent)
        : QWidget(parent), glyph_(glyph), color_(color) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        paintGlyph(p, QRectF(rect()), glyph_, color_);
    }

private:
    AuthGlyph glyph_;
    QColor color_;
};

} // namespace

AuthMessageLine::AuthMessageLine(AuthGlyph glyph, const QColor &color, const AuthAppearance &look,
                                 QWidget *parent)
    : QWidget(parent), label_(new QLabel(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pt(6, look));
    const QFont font = look.font(13, QFont::Normal);
    // The symbol is 2 pixels smaller than a line and held at the top, so it stays beside the first
    // line when the message wraps.
    row->addWidget(new GlyphLabel(glyph, color, QFontMetrics(font).height() - 2, this), 0,
                   Qt::AlignTop);
    label_->setFont(font);
    label_->setWordWrap(true);
    QPalette pal = label_->palette();
    // QLabel draws its text in the WindowText role, so this one entry is enough to colour the
    // message.
    pal.setColor(QPalette::WindowText, color);
    label_->setPalette(pal);
    row->addWidget(label_, 1);
}

void AuthMessageLine::setText(const QString &text) {
    label_->setText(text);
}

QString AuthMessageLine::text() const {
    return label_->text();
}

// ---- AuthSpinner

AuthSpinner::AuthSpinner(const QColor &color, double side, QWidget *parent)
    : QWidget(parent), color_(color), side_(side) {
    setFixedSize(sizeHint());
}

QSize AuthSpinner::sizeHint() const {
    const int s = static_cast<int>(std::lround(side_));
    return {s, s};
}

void AuthSpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An eighth of the side, but at least 1.5: a side of 24 gives 3, while 10 would give 1.25 and
    // gets 1.5.
    p.setPen(QPen(color_, std::max(1.5, side_ / 8), Qt::SolidLine, Qt::RoundCap));
    // Half the pen's width falls outside the arc's rectangle. The inset of 2 has room for a stroke
    // of 4, which is reached at a side of 32. The upper right quarter stays open.
    p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
}

} // namespace hqxauthkit
