/*
 * Stacks two labels between equal stretches, so that the pair sits in the vertical middle. Layout
 * and wrapping are fixed in the constructor, while spacing, fonts and colours are set from the
 * tracker's callback, because they depend on the theme context.
 */
#include "Features/Views/Placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "HQXThemeKit/ThemeContext.h"

namespace appviews {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

Placeholder::Placeholder(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent), title_(new QLabel(title, this)), text_(new QLabel(text, this)) {
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    // Added without an alignment, so the label takes the full width and wraps within it.
    column->addWidget(text_);
    column->addStretch(1);
    title_->setAlignment(Qt::AlignCenter);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    new hqxthemekit::ThemeContextTracker(this, [this, column](ThemeContext *c) {
        column->setSpacing(qRound(10 * c->uiScale()));
        restyle(c);
    });
}

QString Placeholder::title() const {
    return title_->text();
}

QString Placeholder::text() const {
    return text_->text();
}

void Placeholder::restyle(const ThemeContext *c) {
    const auto &colors = c->theme().color;
    title_->setFont(c->sz(26, QFont::Bold, std::nullopt, ThemeFontRole::title));
    text_->setFont(c->sz(15, QFont::Normal, std::nullopt, ThemeFontRole::body));
    // One palette copy serves both labels: only its WindowText role changes between the two calls.
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, colors.textColor());
    title_->setPalette(p);
    p.setColor(QPalette::WindowText, colors.textSecondaryColor());
    text_->setPalette(p);
}

} // namespace appviews
