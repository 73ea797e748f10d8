/*
 * Wraps the theme kit's studio view in a widget that it fills to the edges, passing the engine,
 * the colour scheme and the embedding flag straight through.
 */
#include "DesignSystem/QuenwickThemeStudio.h"

#include <QVBoxLayout>

#include "DesignSystem/QuenwickThemeStudioPreview.h"
#include "HQXThemeKit/ThemeStudioView.h"
#include "Localization/Localization.h"

namespace designsystem {

QuenwickThemeStudio::QuenwickThemeStudio(hqxthemekit::ThemeEngine &engine,
                                         hqxthemekit::SystemColorScheme *colorScheme, bool embedded,
                                         QWidget *parent)
    : QWidget(parent) {
    const QString disclaimer = QString::fromStdString(
        l10n::tr("Phông chữ tiêu đề chỉ áp dụng cho tiêu đề mục; phần gõ tiếng Anh luôn giữ "
                 "phông đơn cách chuẩn xác."));
    // The card factory ignores the theme it is handed, because the card draws with the theme of
    // its context.
    studio_ = new hqxthemekit::ThemeStudioView(
        engine, colorScheme, embedded, disclaimer,
        [](const hqxthemekit::AppThemeDefinition &) { return new QuenwickPreviewCard; }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(studio_);
}

} // namespace designsystem
