#include "Features/Study/Sheets/SheetFrame.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"

namespace studysheets {

using hqxthemekit::ThemeContext;

SheetFrame::SheetFrame(int width, int padding, hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : QDialog(parent), context_(new ThemeContext(this)),
      below_(parent ? ThemeContext::of(parent) : ThemeContext::defaultContext()) {
    setWindowModality(Qt::WindowModal);
    context_->attach(this);
    background_ = new hqxthemekit::ThemedBackgroundLayer(engine, true, this);
    background_->lower();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(14);
    setFixedWidth(width);
    if (below_)
        connect(below_, &ThemeContext::changed, this, &SheetFrame::followTheme);
    followTheme();
}

const hqxthemekit::AppThemeDefinition &SheetFrame::theme() const {
    return context_->theme();
}

void SheetFrame::followTheme() {
    if (below_)
        context_->setTheme(below_->theme());
    setPalette(hqxthemekit::themePalette(context_->theme(), palette()));
}

void SheetFrame::fitHeight() {
    column_->activate();
    const int h = column_->hasHeightForWidth() ? column_->totalHeightForWidth(width())
                                               : column_->totalSizeHint().height();
    setFixedHeight(std::max(h, column_->totalMinimumSize().height()));
}

void SheetFrame::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    background_->setGeometry(rect());
}

} // namespace studysheets
