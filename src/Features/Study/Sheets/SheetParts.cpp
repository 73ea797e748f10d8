/*
 * Builds the small widgets the sheets are filled with. A text role becomes a style of size,
 * weight, font role and colour for the label helpers, and the picker helpers bring a combo box or
 * a segmented control in line with a list of labels. FormCard stacks rows with a divider above
 * each, and has to be told through relayout() when a caller hides or shows a row, since it doesn't
 * watch for that itself.
 */
#include "Features/Study/Sheets/SheetParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "HQXThemeKit/Segmented.h"

namespace studysheets {

using designsystem::TextStyle;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

TextStyle textStyle(TextRole role, Token color) {
    switch (role) {
    case TextRole::title2:
        return {20, QFont::Bold, ThemeFontRole::title, color};
    case TextRole::title3:
        return {17, QFont::Bold, ThemeFontRole::title, color};
    case TextRole::headline:
        return {14, QFont::DemiBold, ThemeFontRole::body, color};
    case TextRole::body:
        return {13, QFont::Normal, ThemeFontRole::body, color};
    case TextRole::callout:
        return {12, QFont::Normal, ThemeFontRole::body, color};
    case TextRole::calloutBold:
        return {12, QFont::DemiBold, ThemeFontRole::body, color};
    case TextRole::caption:
        return {11, QFont::Normal, ThemeFontRole::body, color};
    case TextRole::captionBold:
        return {11, QFont::Bold, ThemeFontRole::body, color};
    }
    return {};
}

designsystem::ThemedLabel *label(const std::string &text, TextRole role, Token color,
                                 QWidget *parent) {
    return new designsystem::ThemedLabel(qs(text), textStyle(role, color), parent);
}

designsystem::IconLabel *iconLabel(const std::string &icon, const std::string &text, TextRole role,
                                   Token color, QWidget *parent) {
    return new designsystem::IconLabel(qs(icon), qs(text), textStyle(role, color), parent);
}

QCheckBox *toggle(const std::string &name, QWidget *parent) {
    auto *box = new QCheckBox(parent);
    box->setAccessibleName(qs(name));
    return box;
}

void showOptions(QComboBox *box, const std::vector<std::string> &labels,
                 std::optional<int> selected) {
    // clear(), addItem() and setCurrentIndex() can move the current index, and would emit
    // currentIndexChanged if the box weren't blocked; the blocker lifts on return.
    const QSignalBlocker quiet(box);
    bool same = box->count() == int(labels.size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == qs(labels[size_t(i)]);
    if (!same) {
        box->clear();
        for (const std::string &l : labels)
            box->addItem(qs(l));
    }
    // -1 is Qt's index for no current item; setting it also undoes the selection of the first item
    // that addItem() makes in an empty box.
    box->setCurrentIndex(selected.value_or(-1));
}

void showOptions(hqxthemekit::Segmented *picker, const std::vector<std::string> &labels,
                 std::optional<int> selected) {
    const QSignalBlocker quiet(picker);
    QList<hqxthemekit::Segmented::Option> options;
    // The option's value is its position, so a slot gets back an index into the same list: for the
    // labels A and B the values are 0 and 1.
    for (size_t i = 0; i < labels.size(); ++i)
        options.append({QVariant(int(i)), qs(labels[i])});
    if (options != picker->options())
        picker->setOptions(options);
    picker->setSelection(selected ? QVariant(*selected) : QVariant());
}

namespace {

// A push button with room around its title.
class SheetButton : public QPushButton {
public:
    SheetButton(const QString &title, QWidget *parent) : QPushButton(title, parent) {}
    // At an interface size of 1.5 this adds 30 pixels of width and 9 of height to Qt's own hint.
    // The size is read anew on each call.
    QSize sizeHint() const override {
        const double k = hqxthemekit::ThemeContext::of(this)->uiScale();
        return QPushButton::sizeHint() + QSize(qRound(20 * k), qRound(6 * k));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

QPushButton *button(const std::string &title, bool prominent, QWidget *parent) {
    auto *b = new SheetButton(qs(title), parent);
    // Qt makes a push button in a dialog auto-default, so that Return presses it while it has the
    // focus; a sheet picks its default button with setDefault().
    b->setAutoDefault(false);
    if (prominent) {
        // The accent fill, kept in step with the sheet's palette.
        new hqxthemekit::ThemeContextTracker(b, [b](hqxthemekit::ThemeContext *c) {
            QPalette p = b->palette();
            p.setColor(QPalette::Button, c->theme().color.accentColor());
            p.setColor(QPalette::ButtonText, c->theme().color.onAccentColor());
            b->setPalette(p);
            // The weight alone: the size is the sheet's.
            QFont f;
            f.setWeight(QFont::DemiBold);
            b->setFont(f);
        });
    }
    return b;
}

FormCard::FormCard(QWidget *parent) : ThemedCard(12, false, parent) {
    new QVBoxLayout(this);
    themeChanged();
}

void FormCard::themeChanged() {
    ThemedCard::themeChanged();
    if (layout())
        layout()->setSpacing(qRound(8 * uiScale()));
}

QWidget *FormCard::append(QWidget *row) {
    auto *divider = new designsystem::Divider(this);
    layout()->addWidget(divider);
    layout()->addWidget(row);
    rows_.emplace_back(divider, row);
    relayout();
    return row;
}

QWidget *FormCard::addRow(const std::string &text, QWidget *control) {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(label(text, TextRole::body, Token::text, row));
    line->addStretch(1);
    control->setParent(row);
    line->addWidget(control);
    // A control that came with a name, such as one from toggle(), keeps it; others are read out by
    // the row's label.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(qs(text));
    return append(row);
}

QWidget *FormCard::addLine(QWidget *content) {
    return append(content);
}

void FormCard::relayout() {
    bool first = true;
    for (auto &[divider, row] : rows_) {
        // isHidden() tells whether the row itself is hidden; isVisible() would be false for every
        // row until the sheet is on screen. For rows hidden, shown, shown the dividers end up off,
        // off, on.
        const bool shown = !row->isHidden();
        divider->setVisible(shown && !first);
        if (shown)
            first = false;
    }
}

} // namespace studysheets
