/*
 * Builds one off-screen page of themed widgets and returns it as an image with a probe point for
 * checking a card's surface colour. The theme is first resolved to light or dark and put in a
 * context attached to the root, from which the child widgets take their look. Variants are made by
 * copying the resolved theme, changing a few fields and setting the copy as an override on single
 * widgets. The page is then shown, laid out, grabbed and hidden, in that order.
 */
#include "Gallery.h"

#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeKeywords.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace hqxthemekit::gallery {
namespace {

constexpr int pageWidth = 1280;
constexpr int pageHeight = 980;

// Passes the length explicitly, because a string_view need not end in a zero.
QString kw(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Makes a label whose font comes from the context found through its parent, so the parent must
// already be attached. The colour goes into the label's own palette and is fixed from then on.
QLabel *label(const QString &text, double size, QFont::Weight weight, ThemeFontRole role,
              const QColor &color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    sz(l, size, weight, std::nullopt, role);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

} // namespace

GalleryPage renderGallery(const AppThemeDefinition &base, bool dark, double uiScale) {
    // Resolved once, so that the variants below start from the same brightness. The reference c
    // points into this object, which lives until the function returns.
    const AppThemeDefinition theme = base.resolved(dark, std::nullopt);
    const ThemeColorTokens &c = theme.color;

    // Declared before the root, so it is destroyed after the root and its child widgets, which use
    // it.
    auto context = std::make_unique<ThemeContext>();
    context->setTheme(theme);
    context->setUiScale(uiScale);

    auto root = std::make_unique<ThemedBackgroundLayer>(nullptr, false);
    // Attached before children are created, so that they find this theme and scale as they are
    // built.
    context->attach(root.get());
    // Lets show() run polishing and layout without a window appearing on screen.
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->resize(pageWidth, pageHeight);
    auto *page = new QVBoxLayout(root.get());
    page->setContentsMargins(28, 24, 28, 24);
    page->setSpacing(14);

    // Header: name, tagline, badges and segmented controls.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(label(theme.nameVi + QStringLiteral(" · ") + theme.nameEn, 28, QFont::Bold,
                            ThemeFontRole::title, c.textColor(), root.get()));
    titles->addWidget(label(theme.taglineVi, 14, QFont::Normal, ThemeFontRole::body,
                            c.textSecondaryColor(), root.get()));
    header->addLayout(titles, 1);
    auto *badges = new QHBoxLayout;
    // Without a colour of its own this badge uses its default; the others are given one of the
    // theme's status colours.
    badges->addWidget(new ThemedBadge(QStringLiteral("Đang học"), std::nullopt, root.get()));
    badges->addWidget(new ThemedBadge(QStringLiteral("Đã thuộc"), c.positiveColor(), root.get()));
    badges->addWidget(new ThemedBadge(QStringLiteral("Sắp đến hạn"), c.warningColor(), root.get()));
    badges->addWidget(new ThemedBadge(QStringLiteral("Cần ôn lại"), c.dangerColor(), root.get()));
    header->addLayout(badges);
    page->addLayout(header);

    auto *tabs = new QHBoxLayout;
    const QList<Segmented::Option> options = {{0, QStringLiteral("Tất cả")},
                                              {1, QStringLiteral("Từ vựng")},
                                              {2, QStringLiteral("Ngữ pháp")},
                                              {3, QStringLiteral("Nghe")}};
    for (const auto style : keywords::tabStyles) {
        auto *seg = new Segmented(options, 1, root.get());
        // Only the tab style differs between the controls. The override affects this one widget,
        // not the page's context.
        AppThemeDefinition t = theme;
        t.shape.tabStyle = kw(style);
        seg->setOverrideTheme(t);
        tabs->addWidget(seg);
    }
    tabs->addStretch(1);
    page->addLayout(tabs);

    // Cards: one row per shadow style, one column per border style.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Set in the loop below to the card with no shadow and a solid border. The shadow and border
    // lists must contain those two keywords, since the probe point is taken from this card.
    ThemedCard *plainCard = nullptr;
    int row = 0;
    for (const auto shadow : keywords::shadowStyles) {
        int col = 0;
        for (const auto border : keywords::borderStyles) {
            AppThemeDefinition t = theme;
            t.shadow.style = kw(shadow);
            // A hard shadow without an offset would lie hidden behind its card, so it gets 4 by 4;
            // an offset chosen by the theme is kept.
            if (t.shadow.style == u"hard" && t.shadow.offsetX == 0 && t.shadow.offsetY == 0) {
                t.shadow.offsetX = 4;
                t.shadow.offsetY = 4;
            }
            // Likewise a soft shadow with no blur gets 12, so that this row shows a soft edge.
            if (t.shadow.style == u"soft" && t.shadow.blur == 0)
                t.shadow.blur = 12;
            t.border.style = kw(border);
            // Raises thin or absent borders to 1.2 so the styles can be told apart; a width of 2
            // stays 2.
            t.border.width = std::max(t.border.width, 1.2);
            // Decoration and card variant are neutralised so that cards differ only in shadow and
            // border.
            t.deco.cornerDeco = QStringLiteral("none");
            t.shape.cardVariant = QStringLiteral("standard");
            auto *card = new ThemedCard(14, false, root.get());
            card->setOverrideTheme(t);
            auto *inner = new QVBoxLayout(card);
            inner->setSpacing(6);
            inner->addWidget(label(QStringLiteral("Viền %1 · bóng %2").arg(kw(border), kw(shadow)),
                                   13, QFont::DemiBold, ThemeFontRole::body, c.textColor(), card));
            // Gives neighbouring cards different fill levels: the first shows 8 of 100, and row 1,
            // column 2 shows (4 + 2 + 1) * 8 = 56.
            auto *bar = new ThemedProgressBar((row * 4 + col + 1) * 8, 100, 8, std::nullopt, card);
            bar->setOverrideTheme(t);
            inner->addWidget(bar);
            if (t.shadow.style == u"none" && t.border.style == u"solid")
                plainCard = card;
            grid->addWidget(card, row, col);
            ++col;
        }
        ++row;
    }
    page->addLayout(grid);

    // Every corner decoration, then the glass card.
    auto *decos = new QHBoxLayout;
    decos->setSpacing(12);
    for (const auto deco : keywords::cornerDecorations) {
        AppThemeDefinition t = theme;
        t.deco.cornerDeco = kw(deco);
        auto *card = new ThemedCard(12, true, root.get());
        card->setOverrideTheme(t);
        auto *inner = new QVBoxLayout(card);
        inner->addWidget(
            label(kw(deco), 12, QFont::Normal, ThemeFontRole::body, c.textSecondaryColor(), card));
        inner->addWidget(label(QStringLiteral("Ôn 12 từ mới"), 15, QFont::DemiBold,
                               ThemeFontRole::title, c.textColor(), card));
        card->setMinimumHeight(96);
        decos->addWidget(card);
    }
    {
        // Sets both the variant and the blur flag, so the glass card appears whatever the theme
        // itself uses.
        AppThemeDefinition t = theme;
        t.shape.cardVariant = QString::fromUtf8(keywords::glassCardVariant.data());
        t.deco.usesBlur = true;
        auto *card = new ThemedCard(12, false, root.get());
        card->setOverrideTheme(t);
        auto *inner = new QVBoxLayout(card);
        inner->addWidget(label(QStringLiteral("Kính mờ"), 15, QFont::DemiBold, ThemeFontRole::title,
                               c.textColor(), card));
        auto *bar = new ThemedProgressBar(2, 3, 6, c.positiveColor(), card);
        bar->setOverrideTheme(t);
        inner->addWidget(bar);
        decos->addWidget(card);
    }
    page->addLayout(decos);

    // Every background pattern in this theme's colours.
    auto *patterns = new QHBoxLayout;
    patterns->setSpacing(8);
    for (const auto pattern : keywords::backgroundPatterns) {
        AppThemeDefinition t = theme;
        t.deco.bgLayer = kw(pattern);
        auto *tile = new ThemedBackgroundLayer(nullptr, false, root.get());
        tile->setOverrideTheme(t);
        tile->setMinimumSize(100, 160);
        patterns->addWidget(tile);
    }
    // The stretch of 1 gives the pattern strip the height left over by the rows above.
    page->addLayout(patterns, 1);

    root->show();
    // Pending layout and polish events must run first, or the grab and the card's position would
    // use stale geometry.
    QApplication::processEvents();
    GalleryPage out;
    out.image = root->grab().toImage();
    // The card's padding is 14 at scale 1 and its content starts after that, so 8 in from the
    // face's corner hits bare surface rather than text. A scale below about 0.57 would shrink the
    // padding to less than 8.
    const QPointF inPadding = plainCard->faceRect().topLeft() + QPointF(8, 8);
    // Translated to the root's coordinates, which are those of the grabbed image at a pixel ratio
    // of 1.
    out.plainCardProbe = plainCard->mapTo(root.get(), inPadding.toPoint());
    root->hide();
    return out;
}

} // namespace hqxthemekit::gallery
