/*
 * Builds a small sample panel whose texts and chip take their look from theme tokens and callbacks
 * instead of fixed colours. The badge is the exception: it holds a plain string and colour, which
 * a context tracker fills in from the theme.
 */
#include "HQXThemeKit/DefaultThemePreview.h"

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeStudioParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hqxthemekit {

DefaultThemePreview::DefaultThemePreview(QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    scaleLayout(this, column, 10);
    m_title = new StudioText(kitText("Mẫu giao diện hiện tại"),
                             {20, QFont::Bold, ThemeFontRole::title, &ThemeColorTokens::text});
    m_description = new StudioText(
        kitText("Màu sắc, bo góc, phông tiêu đề và hình nền được áp dụng đồng bộ trên toàn ứng "
                "dụng."),
        {13, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::textSecondary});
    // Empty here; the tracker callback below supplies the name.
    m_badge = new ThemedBadge(QString());
    m_chip = new PaintedChip(kitText("Hành động chính"),
                             accentChipLook(13, 14, 8, [](const AppThemeDefinition &t, double k) {
                                 return actionChipRadius(t, k);
                             }));
    // The chip only pictures a button, so it is kept out of the tab order.
    m_chip->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    column->addWidget(m_title);
    column->addWidget(m_description);
    column->addLayout(row);
    // Created after the badge, which the callback dereferences. Name and colour are copies, so
    // both are set again on every call.
    new ThemeContextTracker(this, [this](ThemeContext *c) {
        m_badge->setText(c->theme().localizedName());
        m_badge->setColor(colorFromHex(c->theme().color.accent));
    });
}

} // namespace hqxthemekit
