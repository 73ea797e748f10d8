/*
 * Provides the common frame of the sheets: a window-modal dialog with a themed background, a
 * scrolling column and an optional footer below it. followTheme copies theme and scale from the
 * context underneath, recomputes every margin from unscaled sizes and ends in fitHeight. Sheets
 * call fitHeight again after changing their content.
 */
#include "Features/Study/Sheets/SheetFrame.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"

namespace studysheets {

using hqxthemekit::ThemeContext;

SheetFrame::SheetFrame(int width, int padding, hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : QDialog(parent), width_(width), padding_(padding), context_(new ThemeContext(this)),
      below_(parent ? ThemeContext::of(parent) : ThemeContext::defaultContext()) {
    setWindowModality(Qt::WindowModal);
    context_->attach(this);
    hqxthemekit::followApplicationFont(this);
    background_ = new hqxthemekit::ThemedBackgroundLayer(engine, true, this);
    // The layer is not in a layout: lower() puts it behind the other children, and resizeEvent
    // keeps it at the dialog's size.
    background_->lower();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sheetScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // Neither the viewport nor the content fills its background, so the themed layer shows
    // through.
    scroll_->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sheetContent"));
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    scroll_->setWidget(content);
    outer->addWidget(scroll_);
    footer_ = new QHBoxLayout;
    outer->addLayout(footer_);
    if (below_)
        connect(below_, &ThemeContext::changed, this, &SheetFrame::followTheme);
    followTheme();
}

const hqxthemekit::AppThemeDefinition &SheetFrame::theme() const {
    return context_->theme();
}

double SheetFrame::scale() const {
    return context_->uiScale();
}

int SheetFrame::pt(double points) const {
    // Rounds to the nearest pixel: 14 points at scale 1.25 are 17.5 and become 18.
    return static_cast<int>(std::lround(points * scale()));
}

void SheetFrame::followTheme() {
    if (below_) {
        context_->setTheme(below_->theme());
        context_->setUiScale(below_->uiScale());
    }
    setPalette(hqxthemekit::themePalette(context_->theme(), palette()));
    const int pad = pt(padding_);
    // Once a footer is in use, the bottom padding moves from the column to the footer, so it stays
    // below the buttons and is not counted twice.
    column_->setContentsMargins(pad, pad, pad, usesFooter_ ? 0 : pad);
    column_->setSpacing(pt(14));
    footer_->setContentsMargins(pad, usesFooter_ ? pt(14) : 0, pad, usesFooter_ ? pad : 0);
    // The width is fixed before fitHeight runs, because wrapped text needs it to work out its
    // height.
    setFixedWidth(std::min(pt(width_), room().width()));
    fitHeight();
}

QHBoxLayout *SheetFrame::footer() {
    // followTheme runs again on the first call alone, to give the footer its margins.
    if (!usesFooter_) {
        usesFooter_ = true;
        followTheme();
    }
    return footer_;
}

// The sheet may not outgrow the parent's window; without a parent, Qt's maximum widget size means
// no limit.
QSize SheetFrame::room() const {
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    return over ? over->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void SheetFrame::fitHeight() {
    // Brings the layout up to date first, so the sizes read below reflect the latest content.
    column_->activate();
    const int h = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width())
                                               : column_->totalSizeHint().height();
    const int footer = usesFooter_ ? footer_->sizeHint().height() : 0;
    const int needed = std::max(h, column_->totalMinimumSize().height()) + footer;
    // If 900 pixels are needed in a window 700 high, the sheet stays at 700 and the column
    // scrolls; the footer lies outside the scroll area and remains visible.
    setFixedHeight(std::min(needed, room().height()));
}

void SheetFrame::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    background_->setGeometry(rect());
}

} // namespace studysheets
