/*
 * Gives notice rows a common layout and a common themed look. `layOutNoticeRow` is called once to
 * build a row; `restyleNoticeRow` can then be called again whenever the theme or scale changes,
 * and takes its colours from `noticePalette`.
 */
#include "Program/Shell/NoticeStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "HQXThemeKit/ThemeContext.h"
#include "Localization/QtText.h"

namespace shell {

QPalette noticePalette(const hqxthemekit::ThemeContext &context, const QColor &tone, double amount,
                       QPalette base) {
    const auto &color = context.theme().color;
    QColor wash = color.surfaceColor();
    // A linear mix per channel: with `amount` 0.25, a surface channel of 1.0 and a tone channel of
    // 0.2 give 0.75 + 0.05 = 0.8. An `amount` outside 0 to 1 could leave the valid colour range.
    wash.setRgbF(wash.redF() * (1 - amount) + tone.redF() * amount,
                 wash.greenF() * (1 - amount) + tone.greenF() * amount,
                 wash.blueF() * (1 - amount) + tone.blueF() * amount);
    base.setColor(QPalette::Window, wash);
    base.setColor(QPalette::WindowText, color.textColor());
    base.setColor(QPalette::ButtonText, color.textColor());
    return base;
}

void layOutNoticeRow(QWidget *row, QLabel *label, const QString &name, QToolButton *dismiss,
                     QWidget *extra) {
    // A plain widget does not paint its window colour by itself; without this the wash would not
    // show.
    row->setAutoFillBackground(true);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 12, 8);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(name);
    line->addWidget(label, 1);
    if (extra)
        line->addWidget(extra, 0, Qt::AlignVCenter);
    dismiss->setText(QStringLiteral("✕"));
    dismiss->setAutoRaise(true);
    dismiss->setAccessibleName(l10n::qtr("Đóng thông báo"));
    dismiss->setToolTip(dismiss->accessibleName());
    line->addWidget(dismiss, 0, Qt::AlignTop);
}

// The row must have been through `layOutNoticeRow`, as its layout is used unchecked. The row's own
// palette serves as the base, so roles the wash does not touch are kept.
void restyleNoticeRow(QWidget *row, QLabel *label, QToolButton *dismiss,
                      const hqxthemekit::ThemeContext &context, const QColor &tone, double amount) {
    const double k = context.uiScale();
    const QPalette p = noticePalette(context, tone, amount, row->palette());
    row->setPalette(p);
    label->setPalette(p);
    dismiss->setPalette(p);
    label->setFont(context.sz(13, QFont::Medium, std::nullopt, hqxthemekit::ThemeFontRole::body));
    row->layout()->setContentsMargins(int(16 * k), int(8 * k), int(12 * k), int(8 * k));
}

} // namespace shell
