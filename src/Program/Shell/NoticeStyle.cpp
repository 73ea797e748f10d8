#include "Program/Shell/NoticeStyle.h"

#include "HQXThemeKit/ThemeContext.h"

namespace shell {

QPalette noticePalette(const hqxthemekit::ThemeContext &context, const QColor &tone, double amount,
                       QPalette base) {
    const auto &color = context.theme().color;
    QColor wash = color.surfaceColor();
    wash.setRgbF(wash.redF() * (1 - amount) + tone.redF() * amount,
                 wash.greenF() * (1 - amount) + tone.greenF() * amount,
                 wash.blueF() * (1 - amount) + tone.blueF() * amount);
    base.setColor(QPalette::Window, wash);
    base.setColor(QPalette::WindowText, color.textColor());
    base.setColor(QPalette::ButtonText, color.textColor());
    return base;
}

} // namespace shell
