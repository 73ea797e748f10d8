/*
 * Labels that remember their size, weight, colour token, design and role rather than a finished
 * font and colour. Each theme or scale change, and each real change of weight or colour, goes
 * through restyle, which resolves them again.
 */
#include "Features/Compete/ThemedLabel.h"

#include "HQXThemeKit/ThemeContext.h"

namespace features::compete {

// The tracker's callback reads the other fields, so tracker_ has to stay declared, and thus
// initialised, after them.
ThemedLabel::ThemedLabel(double size, QFont::Weight weight, Token color,
                         std::optional<hqxthemekit::ThemeFontDesign> design,
                         hqxthemekit::ThemeFontRole role, QWidget *parent)
    : QLabel(parent), size_(size), weight_(weight), color_(color), design_(design), role_(role),
      tracker_(new hqxthemekit::ThemeContextTracker(
          this, [this](hqxthemekit::ThemeContext *context) { restyle(context); })) {
    setWordWrap(true);
}

void ThemedLabel::showText(const QString &text) {
    if (this->text() != text)
        setText(text);
}

void ThemedLabel::setColor(Token color) {
    if (color_ == color)
        return;
    color_ = color;
    restyle(tracker_->context());
}

void ThemedLabel::setWeight(QFont::Weight weight) {
    if (weight_ == weight)
        return;
    weight_ = weight;
    restyle(tracker_->context());
}

void ThemedLabel::restyle(const hqxthemekit::ThemeContext *context) {
    setFont(context->sz(size_, weight_, design_, role_));
    QPalette p = palette();
    // The token is a pointer to a member function, called on the current theme's colours, so the
    // same token yields a new colour after a theme change.
    p.setColor(QPalette::WindowText, (context->theme().color.*color_)());
    setPalette(p);
}

ThemedLabel *centredLabel(double size, QFont::Weight weight, ThemedLabel::Token color,
                          std::optional<hqxthemekit::ThemeFontDesign> design,
                          hqxthemekit::ThemeFontRole role) {
    auto *l = new ThemedLabel(size, weight, color, design, role);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace features::compete
