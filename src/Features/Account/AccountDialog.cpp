/*
 * A dialog base that follows the theme and cannot be dismissed while busy, and a line made of a
 * symbol and a text. A derived sheet creates its widgets and calls built() last; from then on each
 * theme change reaches its refresh(), as setBusy does when the flag changes. reject() and
 * closeEvent() test the same busy_ flag, so both ways out are shut together.
 */
#include "Features/Account/AccountDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

#include "DesignSystem/SystemIcons.h"
#include "HQXThemeKit/ThemeContext.h"

namespace features::account {

AccountDialog::AccountDialog(QWidget *parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // Only a context other than the default one is attached, and before the tracker below is
    // created for this dialog.
    if (parent)
        if (auto *context = hqxthemekit::ThemeContext::of(parent);
            context != hqxthemekit::ThemeContext::defaultContext())
            context->attach(this);
    hqxthemekit::followApplicationFont(this);
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
        setPalette(hqxthemekit::themePalette(c->theme(), palette()));
        // refresh() is pure virtual here and may touch widgets the derived constructor has yet to
        // make, so it waits for built().
        if (built_)
            refresh();
        update();
    });
}

const hqxthemekit::AppThemeDefinition &AccountDialog::theme() const {
    return tracker_->context()->theme();
}

double AccountDialog::scale() const {
    return tracker_->context()->uiScale();
}

int AccountDialog::pt(double points) const {
    return static_cast<int>(std::lround(points * scale()));
}

void AccountDialog::built() {
    built_ = true;
    refresh();
}

void AccountDialog::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    refresh();
}

void AccountDialog::reject() {
    if (busy_)
        return;
    QDialog::reject();
}

void AccountDialog::closeEvent(QCloseEvent *event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void AccountDialog::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), theme().color.surfaceColor());
}

void AccountDialog::colour(QLabel *label, const QColor &color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

IconLine::IconLine(const QString &icon, QWidget *parent)
    : QWidget(parent), icon_(icon), symbol_(new QLabel(this)), label_(new QLabel(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    new hqxthemekit::ThemeContextTracker(
        this, [row](hqxthemekit::ThemeContext *c) { row->setSpacing(qRound(6 * c->uiScale())); });
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    hide();
}

void IconLine::show(const std::optional<QString> &text, const QColor &color) {
    // Without a text the line is hidden and its label emptied, so text() then returns an empty
    // string.
    setVisible(text.has_value());
    label_->setText(text.value_or(QString()));
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, color);
    label_->setPalette(pal);
    // The symbol is one text line high and aligned to the top, so it stays beside the first line
    // of a wrapped text.
    const int side = label_->fontMetrics().height();
    symbol_->setPixmap(designsystem::SystemIcons::pixmap(icon_, side, color, devicePixelRatioF()));
}

QString IconLine::text() const {
    return label_->text();
}

} // namespace features::account
