/*
 * Builds the studio's choice of title font: a note above a grid of tiles, each with a sample
 * heading in the family its preset gives. The constructors create the widgets, while refresh()
 * reads the engine, the studio's theme and the scale and hands them to each tile through
 * present(). A click only sets the preset in the engine; the tiles show the new choice at the next
 * refresh(), which therefore has to follow any change of preset, theme or scale.
 */
#include "HQXThemeKit/TitleFontSection.h"

#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeStudioGeometry.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemeStudioView.h"
#include "Platform/AdaptiveGridLayout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace hqxthemekit {

namespace {
int px(double v) {
    // Rounds to the nearest whole unit: 6 at scale 1.25 is 7.5 and becomes 8.
    return static_cast<int>(std::round(v));
}
} // namespace

QString fontTitle(ThemeTitleFontPreset preset) {
    // Without a default case, a compiler that checks enum switches can point out a preset that has
    // no name yet. A value outside the list gives an empty string.
    switch (preset) {
    case ThemeTitleFontPreset::themeDefault:
        return kitText("Theo chủ đề");
    case ThemeTitleFontPreset::serif:
        return kitText("Serif cổ điển");
    case ThemeTitleFontPreset::rounded:
        return kitText("Bo tròn mềm");
    case ThemeTitleFontPreset::handwriting:
        return kitText("Thư pháp nghiêng");
    case ThemeTitleFontPreset::mono:
        return kitText("Đơn cách");
    case ThemeTitleFontPreset::system:
        return kitText("Hệ thống");
    }
    return {};
}

QString fontSubtitle(ThemeTitleFontPreset preset) {
    switch (preset) {
    case ThemeTitleFontPreset::themeDefault:
        return kitText("Dùng mặc định theo phong cách giao diện");
    case ThemeTitleFontPreset::serif:
        return kitText("Nét trang trọng, thanh đậm cổ điển");
    case ThemeTitleFontPreset::rounded:
        return kitText("Thân thiện, nhẹ nhàng khi nhìn lâu");
    case ThemeTitleFontPreset::handwriting:
        return kitText("Nét nghiêng bay bổng cho tiêu đề");
    case ThemeTitleFontPreset::mono:
        return kitText("Gọn sắc kiểu kỹ thuật");
    case ThemeTitleFontPreset::system:
        return kitText("Chữ chuẩn sắc nét mặc định");
    }
    return {};
}

FontTile::FontTile(ThemeTitleFontPreset preset, QWidget *parent)
    : QAbstractButton(parent), m_preset(preset) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The description may take up to two lines, so the tile's height depends on its width and
    // layouts have to ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    StudioText::Style sample{18, QFont::Bold, ThemeFontRole::title, &ThemeColorTokens::text};
    sample.maxLines = 1;
    m_sample = new StudioText(kitText("Mẫu chữ tiêu đề"), sample);
    m_dot = new RadioDot(false, &ThemeColorTokens::textSecondary);
    m_name = new StudioText(fontTitle(preset),
                            {13, QFont::DemiBold, ThemeFontRole::body, &ThemeColorTokens::text});
    StudioText::Style description{11, QFont::Normal, ThemeFontRole::body,
                                  &ThemeColorTokens::textSecondary};
    description.maxLines = 2;
    m_description = new StudioText(fontSubtitle(preset), description);
    // The button has no text of its own, only child widgets, so a screen reader gets its name and
    // description from here.
    setAccessibleName(fontTitle(preset));
    setAccessibleDescription(fontSubtitle(preset));
    // The texts let the mouse through, so that a click on them reaches the button beneath.
    for (QWidget *w : {static_cast<QWidget *>(m_sample), static_cast<QWidget *>(m_name),
                       static_cast<QWidget *>(m_description)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_sample);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(m_description);
    // Takes up the spare height, so the content stays at the top when the grid makes the tile
    // taller.
    column->addStretch(1);
}

void FontTile::present(bool selected, const QString &family, const AppThemeDefinition &studio,
                       double k) {
    // Both flags compare with the previous state and must be worked out before the members are
    // overwritten.
    const bool restyle = selected != m_selected || !(studio == m_studio) || k != m_k;
    // m_k starts at 1, so a first call with k = 1 would look unchanged; m_laidOut makes sure the
    // spacing is set once anyway.
    const bool rescale = k != m_k || !m_laidOut;
    m_selected = selected;
    m_studio = studio;
    m_k = k;
    m_laidOut = true;
    m_dot->setSelected(selected);
    // Set on every call, because the family can change while selection, theme and scale stay the
    // same.
    m_sample->setFontOverride(titleFontSampleSpec(studio, family, k));
    m_sample->setColorOverride(colorFromHex(selected ? studio.color.accent : studio.color.text));
    // Setting a spacing invalidates the layout even when it stays the same.
    if (rescale) {
        auto *column = static_cast<QVBoxLayout *>(layout());
        column->setSpacing(px(6 * k));
        column->setContentsMargins(px(12 * k), px(12 * k), px(12 * k), px(12 * k));
        // Item 1 is the row with the dot and the name, as added in the constructor. An item
        // inserted before it would break this lookup.
        column->itemAt(1)->layout()->setSpacing(px(6 * k));
    }
    if (restyle)
        update();
}

void FontTile::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Draws from the state that present() stored, so the tile shows the studio's theme as of the
    // last refresh().
    const TileStyle style = fontTileStyle(m_studio, m_selected, m_k);
    paintTileFace(p, size(), style);
    paintTileFocus(p, this, style, m_k);
}

TitleFontSection::TitleFontSection(ThemeStudioView &studio, QWidget *parent)
    : QWidget(parent), m_studio(studio) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, column, 12);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, header, 4);
    header->addWidget(makeSectionTitle("PHÔNG CHỮ TIÊU ĐỀ"));
    // A note given by the host shows as it is, without lookup.
    m_note =
        new StudioText(studio.fontDisclaimer().value_or(
                           kitText("Phông chữ tiêu đề chỉ áp dụng cho tiêu đề mục; chữ nội dung "
                                   "nhỏ luôn giữ kiểu rõ nét.")),
                       {12, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::textSecondary});
    header->addWidget(m_note);
    column->addLayout(header);
    // One column is only a starting rule; refresh() replaces it with one that depends on the
    // width.
    m_grid = new platform::AdaptiveGridLayout([](double) { return 1; }, 12, 12);
    column->addLayout(m_grid);
    for (ThemeTitleFontPreset preset : allTitleFontPresets()) {
        auto *tile = new FontTile(preset, this);
        // The preset is captured by value, since the loop variable is gone by the time of a click.
        connect(tile, &QAbstractButton::clicked, this,
                [this, preset] { m_studio.themeEngine().setTitleFontPreset(preset); });
        m_grid->addWidget(tile);
        m_tiles << tile;
    }
}

void TitleFontSection::refresh() {
    ThemeEngine &engine = m_studio.themeEngine();
    const double k = m_studio.uiScale();
    const bool embedded = m_studio.embedded();
    m_grid->setSpacings(px(12 * k), px(12 * k));
    // The grid keeps this rule beyond the call, so it captures copies of the two locals. A new
    // scale takes effect only when refresh() installs a new rule.
    m_grid->setColumnsRule([embedded, k](double width) {
        return studioGridColumns(embedded, width, 220 * k, 12 * k);
    });
    for (FontTile *tile : m_tiles) {
        // A preset without a family of its own shows the title family of the engine's current
        // theme, while the colours come from the studio's theme.
        const QString family =
            familyOverride(tile->preset()).value_or(engine.current().font.titleFamily);
        tile->present(tile->preset() == engine.titleFontPreset(), family, m_studio.theme(), k);
    }
}

} // namespace hqxthemekit
