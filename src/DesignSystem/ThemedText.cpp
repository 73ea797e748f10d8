/*
 * Gives labels their font and colour from the current theme. Each widget keeps its TextStyle and
 * registers a tracker callback that runs restyle, so the look is derived from the stored style and
 * the context passed in. ThemedLabel also keeps a small ring of width and height pairs, valid only
 * for the TextShape they were measured with.
 */
#include "DesignSystem/ThemedText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>

#include <cmath>

#include "DesignSystem/SystemIcons.h"
#include "HQXThemeKit/ThemeContext.h"

namespace designsystem {

QColor tokenColorOf(const hqxthemekit::AppThemeDefinition &theme, Token token) {
    const auto &c = theme.color;
    switch (token) {
    case Token::text:
        return c.textColor();
    case Token::textSecondary:
        return c.textSecondaryColor();
    case Token::accent:
        return c.accentColor();
    case Token::positive:
        return c.positiveColor();
    case Token::warning:
        return c.warningColor();
    case Token::danger:
        return c.dangerColor();
    case Token::onAccent:
        return c.onAccentColor();
    }
    return c.textColor();
}

ThemedLabel::ThemedLabel(const QString &text, TextStyle style, QWidget *parent)
    : QLabel(text, parent), style_(style) {
    // A default pair is {0, 0} and would answer width 0 with height 0, so -1 marks the slots as
    // empty.
    heights_.fill({-1, 0});
    setTextFormat(Qt::PlainText);
    tracker_ = new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *c) { restyle(c); });
}

ThemedLabel::TextShape ThemedLabel::shape() const {
    return {text(),       font(),      contentsMargins(), margin(),  indent(),
            frameWidth(), alignment(), textFormat(),      wordWrap()};
}

int ThemedLabel::heightForWidth(int width) const {
    TextShape now = shape();
    // A changed text, font or margin makes the stored heights wrong, so the ring starts over at
    // slot 0.
    if (!(now == heightsOf_)) {
        heightsOf_ = std::move(now);
        heights_.fill({-1, 0});
        nextHeight_ = 0;
    }
    for (const auto &[w, h] : heights_)
        if (w == width)
            return h;
    const int h = QLabel::heightForWidth(width);
    // The oldest slot is overwritten: nextHeight_ runs 0, 1, 2, 3, 0, so a fifth width replaces
    // the first.
    heights_[nextHeight_] = {width, h};
    nextHeight_ = (nextHeight_ + 1) % heights_.size();
    return h;
}

void ThemedLabel::setStyle(TextStyle style) {
    style_ = style;
    restyle(tracker_->context());
}

void ThemedLabel::restyle(hqxthemekit::ThemeContext *c) {
    setFont(c->sz(style_.size, style_.weight, std::nullopt, style_.role));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, tokenColorOf(c->theme(), style_.color));
    setPalette(p);
}

IconLabel::IconLabel(const QString &icon, const QString &text, TextStyle style, QWidget *parent)
    : QWidget(parent), icon_(icon), image_(new QLabel(this)),
      text_(new ThemedLabel(text, style, this)), style_(style) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(image_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    // text_ has a tracker of its own; this one serves the icon and the spacing.
    new hqxthemekit::ThemeContextTracker(this,
                                         [this](hqxthemekit::ThemeContext *c) { restyle(c); });
}

void IconLabel::restyle(hqxthemekit::ThemeContext *c) {
    const QFont font = c->sz(style_.size, style_.weight, std::nullopt, style_.role);
    // The ascent leaves out the descent: 12.4 gives a square of 12 pixels.
    const int side = int(std::round(QFontMetricsF(font).ascent()));
    image_->setPixmap(SystemIcons::pixmap(icon_, side, tokenColorOf(c->theme(), style_.color),
                                          devicePixelRatioF()));
    image_->setFixedSize(side, side);
    // 6 points at scale 1.25 are 7.5, rounded to 8 pixels.
    layout()->setSpacing(int(std::round(6 * c->uiScale())));
}

} // namespace designsystem
