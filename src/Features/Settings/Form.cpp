/*
 * Stacks titles, cards and footers in one vertical layout whose last item is a stretch, which
 * keeps the content at the top when the tab is taller than it. `section` opens a card and makes
 * its layout the current one; `value`, `toggle`, `caption`, `row` and `buttons` all end in `add`,
 * which appends to that card. Calls therefore appear on screen in the order they are made.
 * `footer` is the exception and goes straight into the column.
 */
#include "Features/Settings/Form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/ScaledLengths.h"
#include "DesignSystem/ThemedText.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"

namespace settings {

using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;

namespace {

const TextStyle kHeader{13, QFont::DemiBold, hqxthemekit::ThemeFontRole::body,
                        Token::textSecondary};
const TextStyle kLabel{13, QFont::Normal, hqxthemekit::ThemeFontRole::body, Token::text};
const TextStyle kCaption{11.5, QFont::Normal, hqxthemekit::ThemeFontRole::body,
                         Token::textSecondary};

} // namespace

Form::Form(QWidget *parent) : QScrollArea(parent), column_(new QWidget) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    columnLayout_ = new QVBoxLayout(column_);
    designsystem::keepMargins(column_, columnLayout_, 18, 14, 18, 18);
    designsystem::keepSpacing(column_, columnLayout_, 6);
    // `section` and `footer` insert at `count() - 1` and rely on this stretch being the last item,
    // so nothing may be appended after it.
    columnLayout_->addStretch(1);
    setWidget(column_);
    // Transparent, so that the window's themed background shows through: setWidget fills the
    // column; both it and the viewport stay unfilled.
    viewport()->setAutoFillBackground(false);
    column_->setAutoFillBackground(false);
    // Toggles and other standard texts in the theme's text colour.
    new hqxthemekit::ThemeContextTracker(column_, [this](hqxthemekit::ThemeContext *c) {
        // Starts from the column's present palette so that only this one role changes; children
        // that set no colour of their own inherit it.
        QPalette p = column_->palette();
        p.setColor(QPalette::WindowText, c->theme().color.textColor());
        column_->setPalette(p);
    });
}

void Form::section(const QString &header) {
    // With one titled section the column holds title, card and stretch, so the count is 3 and the
    // new title goes in at 2. That pushes the stretch along, which is why the card's position is
    // counted afresh below: 4 items, so index 3.
    const int at = columnLayout_->count() - 1; // before the closing stretch
    if (!header.isEmpty()) {
        auto *title = new ThemedLabel(header, kHeader);
        // `current_` still refers to the previous section here, so the extra 8 sets a title apart
        // from the card before it and is left out for the first section. Assigning `current_`
        // earlier would lose that distinction.
        designsystem::keepPadding(title, 4, current_ ? 8 : 0, 0, 0);
        columnLayout_->insertWidget(at, title);
    }
    auto *card = new hqxthemekit::ThemedCard(14.0);
    current_ = new QVBoxLayout(card);
    designsystem::keepSpacing(card, current_, 8);
    columnLayout_->insertWidget(columnLayout_->count() - 1, card);
}

QVBoxLayout *Form::sectionLayout() {
    // A row added before any `section` call opens an untitled section instead of dereferencing
    // null.
    if (!current_)
        section();
    return current_;
}

void Form::add(QWidget *widget) {
    sectionLayout()->addWidget(widget);
}

QWidget *Form::row(const QString &label, QWidget *control) {
    auto *line = new QWidget;
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    auto *text = new ThemedLabel(label, kLabel);
    text->setWordWrap(true);
    // The row's label names its control for a screen reader; a shown value is read as itself.
    if (control->accessibleName().isEmpty() && !qobject_cast<QLabel *>(control))
        designsystem::setAccessibleLabel(control, label);
    // The label takes all the spare width and wraps within it, while the control keeps its own
    // width at the right edge.
    h->addWidget(text, 1);
    h->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    add(line);
    return line;
}

ThemedLabel *Form::value(const QString &label, const QString &value) {
    auto *shown = new ThemedLabel(
        value, {13, QFont::Normal, hqxthemekit::ThemeFontRole::body, Token::textSecondary});
    // Lets the learner select the value with the mouse and copy it.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row(label, shown);
    return shown;
}

QCheckBox *Form::toggle(const QString &text) {
    auto *box = new QCheckBox(text);
    box->setForegroundRole(QPalette::WindowText); // not the button's text colour
    add(box);
    return box;
}

ThemedLabel *Form::caption(const QString &text) {
    auto *label = new ThemedLabel(text, kCaption);
    label->setWordWrap(true);
    add(label);
    return label;
}

QWidget *Form::buttons(std::initializer_list<QWidget *> widgets) {
    auto *line = new QWidget;
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    designsystem::keepSpacing(line, h, 10);
    for (QWidget *w : widgets)
        h->addWidget(w);
    h->addStretch(1);
    add(line);
    return line;
}

ThemedLabel *Form::footer(const QString &text) {
    auto *label = new ThemedLabel(text, kCaption);
    label->setWordWrap(true);
    designsystem::keepPadding(label, 4, 6, 4, 0);
    // Lands after whatever the column holds at the time of the call, so a section added later
    // would appear below it: call this after the last section. `current_` is untouched, and
    // further rows still go to the last card.
    columnLayout_->insertWidget(columnLayout_->count() - 1, label);
    return label;
}

} // namespace settings
