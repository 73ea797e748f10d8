/*
 * Makes a page factory that ignores its context and builds a new notice page on each call.
 */
#include "Features/Settings/SettingsPlaceholder.h"

#include "Features/Views/Placeholder.h"
#include "Localization/Localization.h"

namespace settings {

std::function<QWidget *(const SettingsContext &)> placeholderPage(const char *title) {
    // Only the pointer is captured, so title must outlive the factory, as a string literal does.
    return [title](const SettingsContext &) -> QWidget * {
        return new appviews::Placeholder(
            QString::fromStdString(l10n::tr(title)),
            QString::fromStdString(l10n::tr("Phần này chưa có trong phiên bản này.")));
    };
}

} // namespace settings
