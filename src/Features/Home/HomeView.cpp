/*
 * Turns a HomeViewModel into the widgets of the home pane, and presses on them into signals that
 * carry what was pressed. A new model, a widget handed in from outside and a change of theme all
 * end in rebuild, which takes the old stack apart and builds a new one from model_. A change of
 * size alone takes a shorter way: the builders register their scale-dependent settings in scaled_,
 * and those callbacks run again on the existing widgets. A pixel value worked out from k outside
 * such a callback keeps its old size until the next rebuild.
 */
#include "Features/Home/HomeView.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/AdaptiveGridLayout.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/KeyboardRules.h"
#include "DesignSystem/Pill.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "Features/Home/HomeParts.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"

namespace home {

using designsystem::IconLabel;
using designsystem::TextStyle;
using designsystem::ThemedLabel;
using designsystem::Token;
using hqxthemekit::ThemeFontRole;

namespace {

using designsystem::clearLayout;
using designsystem::px;
using designsystem::qs;

TextStyle ts(double size, QFont::Weight weight, ThemeFontRole role, Token color) {
    return TextStyle{size, weight, role, color};
}

// Returns 0 for no widgets, so the callers' fixed minimum widths then decide. The hints are asked
// afresh at each call, which is why the column rules call this while laying out and not while
// building.
double widest(const std::vector<QWidget *> &widgets) {
    int w = 0;
    for (QWidget *widget : widgets)
        w = std::max(w, widget->sizeHint().width());
    return w;
}

} // namespace

HomeView::HomeView(hqxthemekit::ThemeEngine *engine, QWidget *parent)
    : QWidget(parent), content_(new QWidget) {
    // Passing content_ as the parent installs the stack as its layout; rebuild relies on that when
    // it casts content_->layout() back to FaceStack.
    new FaceStack(Qt::Vertical, 0, content_);
    scroll_ = new hqxthemekit::AdaptiveScrollContainer(980, content_, engine, this);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroll_);
    // The page takes the keyboard for Return; a screen reader reads it as the pane it is.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(qs(l10n::tr("Học tiếp")));
    // Return (without modifiers) starts the proposed batch of new items.
    designsystem::bindPageEnter(this, [this] {
        // Reads model_ at the moment of the key press, so it follows the latest model; without an
        // offer Return sends nothing.
        if (model_.learnNew.offer)
            emit learnNewRequested(model_.learnNew.offer->skill);
    });
    // Before the first setModel there is nothing to restyle, and a rebuild would show an empty
    // model, so both ways wait for built_.
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
        if (!built_)
            return;
        // A new size restyles what is built; a new theme may change what there is to build.
        if (c->theme() == builtTheme_)
            scaled_.apply(c->uiScale());
        else
            rebuild();
    });
}

// The spacing is set only in the registered callback, whose own k hides the outer one, so the same
// code serves the build and later changes of size.
QVBoxLayout *HomeView::column(QWidget *parent, double spacing, double k) {
    auto *box = new QVBoxLayout(parent);
    scaled_.add(box, k, [box, spacing](double k) { box->setSpacing(px(spacing, k)); });
    return box;
}

void HomeView::setModel(const HomeViewModel &model) {
    // An equal model leaves the widgets alone, and with them the keyboard focus. Testing built_
    // lets the first call build even when its model equals the default one.
    if (built_ && model == model_)
        return;
    model_ = model;
    rebuild();
}

// The widget must not be null, as it is used unchecked. Giving it to content_ at once ties it to
// the page even if the first build is still to come; setNotice and setUpdateCard work the same
// way.
void HomeView::setBanner(QWidget *banner) {
    banner_ = banner;
    banner->setParent(content_);
    if (built_)
        rebuild();
}

void HomeView::setNotice(QWidget *notice) {
    notice_ = notice;
    notice->setParent(content_);
    if (built_)
        rebuild();
}

void HomeView::setUpdateCard(QWidget *card) {
    updateCard_ = card;
    card->setParent(content_);
    if (built_)
        rebuild();
}

void HomeView::rebuild() {
    built_ = true;
    const hqxthemekit::ThemeContext *context = hqxthemekit::ThemeContext::of(this);
    builtTheme_ = context->theme();
    const double k = context->uiScale();
    // The callbacks hold plain pointers to widgets of the old stack, so they are dropped before
    // that stack is taken apart.
    scaled_.clear();
    auto *box = static_cast<FaceStack *>(content_->layout());
    // These three are handed in from outside and not built again, so they leave the layout before
    // clearLayout takes the rest apart, and are added back below. Any of them may be missing.
    for (QWidget *kept : {notice_.data(), banner_.data(), updateCard_.data()})
        if (kept)
            box->removeWidget(kept);
    clearLayout(box);
    // 16 between the faces of the cards: their shadows' room overlaps the gaps, and the lines of
    // text start where the faces do.
    scaled_.add(box, k, [box](double k) { box->setGap(px(16, k)); });
    const QMargins card = cardOutsets(this);

    if (notice_)
        box->addWidget(notice_, card);
    auto *greeting = new ThemedLabel(qs(model_.greeting),
                                     ts(30, QFont::Bold, ThemeFontRole::title, Token::text));
    // A line of text has no outsets. Below a card with 10 pixels of room under its face, the label
    // starts 16 - 10 = 6 after the card's widget, which is 16 after the face.
    box->addWidget(greeting, {});
    if (updateCard_)
        box->addWidget(updateCard_, card);
    auto *pair = new CardPair(learnNewCard(k), reviewCard(k), 400, 360, 16, card);
    box->addWidget(pair, card);
    QWidget *tileGrid = tiles(k);
    box->addWidget(tileGrid, card);
    QWidget *garden = gardenCard(k);
    box->addWidget(garden, card);
    auto *skillsTitle = new ThemedLabel(qs(l10n::tr("Kỹ năng")),
                                        ts(18, QFont::DemiBold, ThemeFontRole::title, Token::text));
    box->addWidget(skillsTitle, {});
    QWidget *skills = skillGrid(k);
    box->addWidget(skills, card);
    // The survey's banner comes last: the cards that Return answers stay at the top.
    if (banner_)
        box->addWidget(banner_, {});

    // The room around the cards' faces follows the size: the stack's cards stand in it, and the
    // lines of text start where the faces do.
    scaled_.add(box, k, [this, box, greeting, pair, tileGrid, garden, skillsTitle, skills](double) {
        // The stack and the pair keep copies of the margins, so a new size has to hand them out
        // again. The notice, update card and banner are looked up at each run because they can be
        // null; the other widgets stay until rebuild, which drops this callback first.
        const QMargins card = cardOutsets(this);
        for (QWidget *w : {notice_.data(), updateCard_.data(), static_cast<QWidget *>(pair),
                           tileGrid, garden, skills})
            if (w)
                box->setOutsets(w, card);
        for (QWidget *w : {static_cast<QWidget *>(greeting), static_cast<QWidget *>(skillsTitle),
                           banner_.data()})
            if (w)
                w->setContentsMargins(card.left(), 0, card.right(), 0);
        pair->setOutsets(card);
    });
}

// The kind picks one of three forms: an offer with chips and a button, allSeen with a larger title
// and a detail line, or else a plain title alone.
QWidget *HomeView::learnNewCard(double k) {
    const LearnNewCard &m = model_.learnNew;
    auto *card = new hqxthemekit::ThemedCard(std::nullopt, true);
    card->setObjectName("learnNewCard");
    auto *box = column(card, 10, k);
    box->addWidget(new IconLabel("sparkles", qs(l10n::tr("Học mới hoàn toàn")),
                                 ts(13, QFont::DemiBold, ThemeFontRole::body, Token::accent)));
    if (m.kind == LearnNewCard::Kind::offer) {
        auto *title = new ThemedLabel(qs(m.title),
                                      ts(22, QFont::DemiBold, ThemeFontRole::title, Token::text));
        title->setWordWrap(true);
        box->addWidget(title);
        auto *detail = new ThemedLabel(
            qs(m.detail), ts(13, QFont::Normal, ThemeFontRole::body, Token::textSecondary));
        detail->setWordWrap(true);
        box->addWidget(detail);
        auto *chips = new QWidget;
        auto *flow = new designsystem::FlowLayout(chips);
        scaled_.add(flow, k, [flow](double k) { flow->setFlowSpacing(px(8, k)); });
        for (const SkillChip &chip : m.chips) {
            auto *pill = new designsystem::Pill(qs(chip.label));
            pill->setIconName(qs(chip.icon));
            // Copied because chip refers into model_, which a later setModel overwrites. A chip
            // sends the same signal as the big button and Return, but with its own skill instead
            // of the proposed one.
            const apptypes::Skill skill = chip.skill;
            connect(pill, &QAbstractButton::clicked, this,
                    [this, skill] { emit learnNewRequested(skill); });
            flow->addWidget(pill);
        }
        box->addWidget(chips);
        box->addStretch(1);
        auto *button = new designsystem::BigButton(qs(m.buttonTitle), true);
        button->setObjectName("learnNewButton");
        // Read without a check: a model of kind offer must have its offer set.
        const apptypes::Skill skill = m.offer->skill;
        connect(button, &QAbstractButton::clicked, this,
                [this, skill] { emit learnNewRequested(skill); });
        box->addWidget(button, 0, Qt::AlignLeft);
    } else {
        const bool allSeen = m.kind == LearnNewCard::Kind::allSeen;
        auto *title = new ThemedLabel(
            qs(m.title), allSeen ? ts(20, QFont::DemiBold, ThemeFontRole::title, Token::text)
                                 : ts(16, QFont::Normal, ThemeFontRole::body, Token::text));
        title->setWordWrap(true);
        box->addWidget(title);
        if (allSeen) {
            auto *detail = new ThemedLabel(
                qs(m.detail), ts(14, QFont::Normal, ThemeFontRole::body, Token::textSecondary));
            detail->setWordWrap(true);
            box->addWidget(detail);
        }
        box->addStretch(1);
    }
    return card;
}

QWidget *HomeView::reviewCard(double k) {
    const ReviewCard &m = model_.review;
    auto *card = new OutlinedCard(m.outlined);
    card->setObjectName("reviewCard");
    auto *box = column(card, 10, k);
    box->addWidget(new IconLabel("arrow.counterclockwise", qs(l10n::tr("Ôn tập theo nhóm")),
                                 ts(13, QFont::Normal, ThemeFontRole::body, Token::textSecondary)));
    box->addWidget(
        new ThemedLabel(qs(m.heading), ts(22, QFont::DemiBold, ThemeFontRole::title, Token::text)));
    // Captures by reference, so it must not outlive this call. The order of the calls below is the
    // order of the lines on the card.
    auto secondary = [&](const std::string &text, double size) {
        auto *label = new ThemedLabel(
            qs(text), ts(size, QFont::Normal, ThemeFontRole::body, Token::textSecondary));
        label->setWordWrap(true);
        box->addWidget(label);
    };
    if (m.nextReviewLine)
        secondary(*m.nextReviewLine, 13);
    // The intro decides for the chips as well: without it they are not shown, even if the model
    // lists some.
    if (m.chipsIntro) {
        secondary(*m.chipsIntro, 12);
        auto *chips = new QWidget;
        auto *flow = new designsystem::FlowLayout(chips);
        scaled_.add(flow, k, [flow](double k) { flow->setFlowSpacing(px(8, k)); });
        for (const DueChip &chip : m.chips) {
            auto *pill = new designsystem::Pill(qs(chip.label));
            pill->setIconName(qs(chip.icon));
            const apptypes::ReviewConfig review = chip.review;
            connect(pill, &QAbstractButton::clicked, this,
                    [this, review] { emit dueReviewRequested(review); });
            flow->addWidget(pill);
        }
        box->addWidget(chips);
    }
    if (m.explanation)
        secondary(*m.explanation, 13);
    box->addStretch(1);
    auto *button = new designsystem::BigButton(qs(l10n::tr("Ôn linh hoạt…")), false);
    button->setObjectName("flexibleReviewButton");
    button->setEnabled(m.flexibleEnabled);
    connect(button, &QAbstractButton::clicked, this, &HomeView::flexibleReviewRequested);
    box->addWidget(button, 0, Qt::AlignLeft);
    return card;
}

QWidget *HomeView::tiles(double k) {
    auto *holder = new QWidget;
    std::vector<QWidget *> cards;
    for (const Tile &tile : model_.tiles) {
        auto *card = new hqxthemekit::ThemedCard;
        card->setObjectName("tile");
        auto *box = column(card, 4, k);
        box->addWidget(
            new IconLabel(qs(tile.icon), qs(tile.title),
                          ts(13, QFont::Normal, ThemeFontRole::body, Token::textSecondary)));
        box->addWidget(new ThemedLabel(qs(tile.value),
                                       ts(22, QFont::Bold, ThemeFontRole::title, Token::text)));
        cards.push_back(card);
    }
    // Faces at least 150 wide, and never narrower than what a tile needs to show (measured when
    // laid out, in the fonts of the context the tiles stand in); 14 between the faces, into which
    // the room for the shadows reaches.
    auto *grid = new designsystem::AdaptiveGridLayout([](double) { return 1; }, 0, 0, holder);
    // The margins are asked of this and not of holder, which has no parent yet when the grid is
    // built.
    scaled_.add(grid, k, [this, grid, cards](double k) {
        const QMargins out = cardOutsets(this);
        const int across = out.left() + out.right(), down = out.top() + out.bottom();
        const double spacing = 14 * k;
        // The rule counts in faces, so the row's width and the widest tile both lose the outsets
        // at their sides. At k = 1 four faces of 150 take 4 * 150 + 3 * 14 = 642, so with 20
        // across the holder needs 662.
        grid->setColumnsRule([=](double w) {
            const double minWidth = std::max(150 * k, widest(cards) - across);
            return designsystem::firstFitColumns(w - across, minWidth, spacing, {4, 2});
        });
        // The spacing between widgets may be negative: 14 - 20 = -6 makes them overlap by 6 and
        // leaves the faces 14 apart.
        grid->setSpacings(px(14, k) - across, px(14, k) - down);
    });
    for (QWidget *card : cards)
        grid->addWidget(card);
    return holder;
}

QWidget *HomeView::gardenCard(double k) {
    auto *card = new hqxthemekit::ThemedCard;
    card->setObjectName("gardenCard");
    auto *box = column(card, 12, k);
    auto *header = new QHBoxLayout;
    scaled_.add(card, k, [header](double k) { header->setSpacing(px(8, k)); });
    header->addWidget(new ThemedLabel(qs(l10n::tr("Vườn từ của bạn")),
                                      ts(16, QFont::DemiBold, ThemeFontRole::title, Token::text)));
    header->addStretch(1);
    header->addWidget(
        new ThemedLabel(qs(l10n::tr("Mỗi cụm là 1 cây, 5 mức thuộc")),
                        ts(12, QFont::Normal, ThemeFontRole::body, Token::textSecondary)));
    box->addLayout(header);
    auto *stages = new QWidget;
    std::vector<QWidget *> buttons;
    for (const GardenStage &stage : model_.garden) {
        auto *button = new GardenStageButton(stage.stage, qs(stage.countText), qs(stage.caption));
        const int n = stage.stage;
        connect(button, &QAbstractButton::clicked, this,
                [this, n] { emit gardenStageRequested(n); });
        buttons.push_back(button);
    }
    // One row of five (each at least 120) when it fits, else columns of at least 135; the
    // buttons' texts measured when laid out.
    auto *grid = new designsystem::AdaptiveGridLayout([](double) { return 1; }, 0, 0, stages);
    scaled_.add(grid, k, [grid, buttons](double k) {
        const double spacing = 10 * k;
        grid->setColumnsRule([=](double w) {
            const double need = widest(buttons);
            const double rowMin = std::max(120 * k, need), gridMin = std::max(135 * k, need);
            // At k = 1, buttons that need no more than 120 make a row of 5 * 120 + 4 * 10 = 640;
            // if the widest needs 130, the limit rises to 690. The test counts on five stages in
            // the model. The buttons keep no room for shadows, so no outsets come off the width.
            if (5 * rowMin + 4 * spacing <= w)
                return 5;
            return designsystem::adaptiveColumns(w, gridMin, spacing);
        });
        grid->setSpacings(px(10, k), px(10, k));
    });
    for (QWidget *button : buttons)
        grid->addWidget(button);
    box->addWidget(stages);
    return card;
}

QWidget *HomeView::skillGrid(double k) {
    auto *holder = new QWidget;
    auto *grid = new designsystem::AdaptiveGridLayout([](double) { return 1; }, 0, 0, holder);
    scaled_.add(grid, k, [this, grid](double k) {
        const QMargins out = cardOutsets(this);
        const int across = out.left() + out.right(), down = out.top() + out.bottom();
        // Unlike the tiles, the cards are not measured: the minimum is fixed and the blurb wraps.
        // At k = 1 two faces side by side need 2 * 245 + 14 = 504.
        const double spacing = 14 * k, minWidth = 245 * k;
        grid->setColumnsRule(
            [=](double w) { return designsystem::adaptiveColumns(w - across, minWidth, spacing); });
        grid->setSpacings(px(14, k) - across, px(14, k) - down);
    });
    for (const SkillCard &skill : model_.skills) {
        auto *card = new PressableCard;
        // Named by the skill's raw value, so the object name does not depend on the title shown.
        card->setObjectName(QStringLiteral("skillCard-") + qs(std::string(skill.skill.rawValue())));
        card->setAccessibleName(qs(skill.title));
        auto *box = column(card, 8, k);
        box->addWidget(new IconLabel(qs(skill.icon), qs(skill.title),
                                     ts(17, QFont::DemiBold, ThemeFontRole::title, Token::text)));
        auto *blurb = new ThemedLabel(
            qs(skill.blurb), ts(12, QFont::Normal, ThemeFontRole::body, Token::textSecondary));
        blurb->setWordWrap(true);
        blurb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Room for two lines always, so the cards of a row line up.
        scaled_.add(blurb, k, [this, blurb](double) {
            // The font comes from the page's context, since the blurb may not be placed in the
            // page yet, and the scale passed in is not needed. With a line spacing of 15 the
            // minimum is 30; being only a minimum, it lets a longer blurb grow.
            const QFont font = hqxthemekit::ThemeContext::of(this)->sz(
                12, QFont::Normal, std::nullopt, ThemeFontRole::body);
            blurb->setMinimumHeight(2 * QFontMetrics(font).lineSpacing());
        });
        box->addWidget(blurb);
        box->addWidget(new hqxthemekit::ThemedProgressBar(skill.done, skill.barTotal, 6));
        auto *row = new QHBoxLayout;
        row->addWidget(new ThemedLabel(
            qs(skill.unitsText), ts(12, QFont::Normal, ThemeFontRole::body, Token::textSecondary)));
        row->addStretch(1);
        row->addWidget(new ThemedLabel(
            qs(skill.percentText), ts(12, QFont::DemiBold, ThemeFontRole::body, Token::accent)));
        box->addLayout(row);
        const apptypes::Skill s = skill.skill;
        // PressableCard turns both a mouse click and Space into clicked, so this one connection
        // serves both.
        connect(card, &PressableCard::clicked, this, [this, s] { emit skillRequested(s); });
        grid->addWidget(card);
    }
    return holder;
}

} // namespace home
