/*
 * Draws the SVG logo and sets it beside the program's name in the sidebar. One renderer, loaded on
 * first use, serves both the validity checks and the painting. The mark's size follows the UI
 * scale, and the header's theme tracker sets its gaps, fonts and text colours. Showing a mark
 * reaches beyond the widget, as it replaces the window icon of the whole application.
 */
#include "Program/Shell/BrandLogoMark.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

namespace shell {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

namespace {
const QString kLogo = QStringLiteral(":/brand/BrandLogo.svg");

QSvgRenderer &logo() {
    static QSvgRenderer renderer(kLogo);
    return renderer;
}
} // namespace

QIcon brandIcon() {
    // A logo that did not load gives a null icon, which `showEvent` tests for so that it leaves
    // the current window icon alone.
    if (!logo().isValid())
        return {};
    return QIcon(kLogo);
}

BrandLogoMark::BrandLogoMark(double size, QWidget *parent) : QWidget(parent), size_(size) {
    setAccessibleName(QString()); // decoration: the name beside it carries the meaning
    // The size hint depends on the UI scale, so the layout must ask for it again; a repaint alone
    // would keep the old size.
    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        updateGeometry();
        update();
    });
}

QSize BrandLogoMark::sizeHint() const {
    // A size of 36 at a UI scale of 1.25 gives an edge of 45 pixels.
    const int edge = qRound(size_ * ThemeContext::of(this)->uiScale());
    return {edge, edge};
}

void BrandLogoMark::paintEvent(QPaintEvent *) {
    if (!logo().isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF natural = logo().defaultSize();
    // The logo keeps its proportions and is centred: a natural size of 100 by 50 in a 36 by 36
    // widget becomes 36 by 18, drawn 9 from the top.
    QSizeF fit = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
    logo().render(&p, target);
}

void BrandLogoMark::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QIcon icon = brandIcon();
    if (!icon.isNull() && qApp)
        QApplication::setWindowIcon(icon);
}

SidebarBrandHeader::SidebarBrandHeader(QWidget *parent)
    : QWidget(parent), name_(new QLabel(this)), subtitle_(new QLabel(this)) {
    auto *row = new QHBoxLayout(this);
    row->addWidget(new BrandLogoMark(36, this));
    auto *texts = new QVBoxLayout;
    texts->addWidget(name_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    const QString title = QString::fromStdString(l10n::tr("Quenwick Grove"));
    name_->setText(title);
    subtitle_->setText(title);
    new hqxthemekit::ThemeContextTracker(this, [this, row, texts](ThemeContext *c) {
        const double k = c->uiScale();
        row->setSpacing(qRound(10 * k));
        row->setContentsMargins(qRound(8 * k), qRound(6 * k), qRound(8 * k), qRound(6 * k));
        texts->setSpacing(qRound(1 * k));
        restyle();
    });
}

void SidebarBrandHeader::restyle() {
    const ThemeContext *c = ThemeContext::of(this);
    name_->setFont(c->sz(16, QFont::Bold, std::nullopt, ThemeFontRole::title));
    subtitle_->setFont(c->sz(11, QFont::Medium, std::nullopt, ThemeFontRole::body));
    // One palette serves both labels in turn: `name_` takes its copy before the text colour is
    // overwritten for the subtitle.
    QPalette p = name_->palette();
    p.setColor(QPalette::WindowText, c->theme().color.textColor());
    name_->setPalette(p);
    p.setColor(QPalette::WindowText, c->theme().color.textSecondaryColor());
    subtitle_->setPalette(p);
}

} // namespace shell
