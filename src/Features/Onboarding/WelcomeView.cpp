/*
 * Shows a greeting, a benefits card and a start button in one scrolling column, or puts the card
 * beside the rest when the column would be too tall. arrange() chooses by comparing columnHeight()
 * with the viewport's height; it runs in the constructor, on viewport resizes and after restyling.
 * The widgets live as long as the view, and a switch only empties and refills the layouts around
 * them. The language picker is in none of these layouts and is placed by placePicker(). restyle()
 * sets k_, the scale that spacings, picker margin and height estimate share.
 */
#include "Features/Onboarding/WelcomeView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/KeyboardRules.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace onboarding {

using hqxthemekit::ThemeContext;
using hqxthemekit::ThemeFontRole;

WelcomeView::WelcomeView(WelcomeModel model, QWidget *logo, QWidget *parent)
    : QWidget(parent), model_(std::move(model)), scroll_(new QScrollArea(this)), logo_(logo),
      column_(new QVBoxLayout), cardRow_(new QHBoxLayout), sideRow_(new QHBoxLayout),
      leftColumn_(new QVBoxLayout), greeting_(new QLabel(l10n::qtr("Chào bạn."), this)),
      subtitle_(new QLabel(l10n::qtr("Gõ tiếng Anh vài phút mỗi ngày."), this)),
      card_(new hqxthemekit::ThemedCard(18, false, this)), rows_(new QVBoxLayout(card_)),
      start_(new designsystem::BigButton(l10n::qtr("Gõ thử 1 phút (Enter)"), true, this)),
      note_(new QLabel(l10n::qtr("Học thử miễn phí & offline — không cần đăng ký."), this)),
      picker_(new hqxthemekit::Segmented({}, {}, this)) {
    // Taller than a small window at a large interface size, the screen scrolls; the language
    // control stays in its corner over it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_->setObjectName(QStringLiteral("welcomeScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("welcomePage"));
    page->setLayout(column_);
    scroll_->setWidget(page);
    scroll_->viewport()->setAutoFillBackground(false);
    // The arrangement depends on the viewport's size, which the scroll area sets, so its resize
    // events are watched rather than the view's own.
    scroll_->viewport()->installEventFilter(this);
    // This has to follow setWidget(), which turns the page's background filling on.
    page->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    if (logo_)
        logo_->setParent(page);
    for (QLabel *label : {greeting_, subtitle_, note_})
        label->setAlignment(Qt::AlignCenter);
    // This first call takes the single column whatever the size, because arranged_ is still false;
    // later resizes and restyling correct it.
    arrange();

    for (const Benefit &b : benefits()) {
        auto *line = new QHBoxLayout;
        Row row{new QLabel(card_), new QLabel(l10n::qtr(b.title), card_),
                new QLabel(l10n::qtr(b.detail), card_)};
        row.icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        row.detail->setWordWrap(true);
        auto *words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(row.title);
        words->addWidget(row.detail);
        line->addWidget(row.icon, 0, Qt::AlignTop);
        line->addLayout(words, 1);
        rows_->addLayout(line);
        // Rows are kept in the order of benefits(), which restyle() relies on to find each row's
        // icon and layout.
        benefitRows_.push_back(row);
    }

    QList<hqxthemekit::Segmented::Option> options;
    for (const LanguageOption &o : languageOptions())
        options.append({QString::fromStdString(o.value), QString::fromStdString(o.label)});
    picker_->setOptions(options);
    picker_->setAccessibleName(QString::fromStdString(l10n::tr("Ngôn ngữ giao diện")));
    picker_->setSelection(QString::fromStdString(model_.shownLanguage()));
    // The scroll area covers the whole view, so the picker has to be stacked above it.
    picker_->raise();
    connect(picker_, &hqxthemekit::Segmented::activated, this, [this](const QVariant &value) {
        model_.chooseLanguage(value.toString().toStdString());
        // A choice that restarts nothing leaves the running language shown.
        picker_->setSelection(QString::fromStdString(model_.shownLanguage()));
    });

    connect(start_, &QAbstractButton::clicked, this, [this] { model_.start(); });
    // The page holds the keyboard for Return; a screen reader reads it as the screen it is.
    designsystem::setAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(l10n::qtr("Chào mừng"));
    designsystem::bindPageEnter(this, [this] { model_.start(); });

    new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *c) { restyle(c); });
}

WelcomeView::~WelcomeView() {
    // The arrangement not in use belongs to no layout.
    for (QLayout *layout : std::initializer_list<QLayout *>{cardRow_, sideRow_, leftColumn_})
        if (!layout->parent())
            delete layout;
}

// Adds up the widgets' own heights instead of asking the layout, so the answer describes the
// single column even while the side arrangement is in use. Measuring the current arrangement would
// give a smaller height after a switch to the side, and the next resize could switch straight
// back.
int WelcomeView::columnHeight() const {
    const int width = scroll_->viewport()->width();
    const auto height = [width](const QWidget *w) {
        // Wrapped text grows taller as it gets narrower, so the height is asked for at the width
        // the widget can really have. With a viewport of 800 and a card limited to 460, the card
        // is measured at 460.
        return w->hasHeightForWidth() ? w->heightForWidth(std::min(width, w->maximumWidth()))
                                      : w->sizeHint().height();
    };
    int sum =
        height(greeting_) + height(subtitle_) + height(card_) + height(start_) + height(note_);
    // Must match the number of heights summed above, since it sets the number of gaps.
    int items = 5;
    if (logo_) {
        sum += height(logo_);
        ++items;
    }
    const QMargins m = column_->contentsMargins();
    // There is one gap fewer than items: at scale 1, five items give 4 * 22 = 88, and a logo makes
    // it 110.
    return sum + (items - 1) * qRound(22 * k_) + m.top() + m.bottom();
}

// Switches between the two arrangements. Deleting a layout item leaves its widget alone, but a
// nested layout is its own item, so it is taken out undeleted and can be added again. Taking it
// out also clears its parent, which is how the destructor recognises the layouts it must delete
// itself.
void WelcomeView::arrange() {
    const bool side = arranged_ && columnHeight() > scroll_->viewport()->height();
    // Most resizes do not change the choice, and then the layouts are left as they are.
    if (arranged_ && side == side_)
        return;
    arranged_ = true;
    side_ = side;
    // Every layout emptied, the widgets kept, then filled in the arrangement that fits.
    for (QLayout *layout :
         std::initializer_list<QLayout *>{column_, cardRow_, sideRow_, leftColumn_})
        while (QLayoutItem *item = layout->takeAt(0))
            if (!item->layout())
                delete item;
    // The greeting, button and note go into whichever column this points to, so the code below
    // serves both arrangements.
    QVBoxLayout *texts = side ? leftColumn_ : column_;
    // Together with the stretch added last, this centres the content vertically when there is room
    // to spare.
    column_->addStretch(1);
    if (side) {
        sideRow_->addStretch(1);
        sideRow_->addLayout(leftColumn_);
        // A factor of 100 against 1 for each outer stretch gives the card nearly all the spare
        // width until it reaches its maximum; the stretches then share the rest and keep the row
        // centred.
        sideRow_->addWidget(card_, 100, Qt::AlignVCenter);
        sideRow_->addStretch(1);
        column_->addLayout(sideRow_);
    }
    if (logo_)
        texts->addWidget(logo_, 0, Qt::AlignHCenter);
    texts->addWidget(greeting_, 0, Qt::AlignHCenter);
    texts->addWidget(subtitle_, 0, Qt::AlignHCenter);
    if (!side) {
        // The card takes the width it may have (at most 460 points), centred.
        cardRow_->addStretch(1);
        cardRow_->addWidget(card_, 100);
        cardRow_->addStretch(1);
        column_->addLayout(cardRow_);
    }
    texts->addWidget(start_, 0, Qt::AlignHCenter);
    texts->addWidget(note_, 0, Qt::AlignHCenter);
    column_->addStretch(1);
}

// Only observes: the event still goes on to the viewport unless the base class stops it.
bool WelcomeView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        arrange();
    return QWidget::eventFilter(watched, event);
}

void WelcomeView::restyle(const ThemeContext *c) {
    // Set before anything else because placePicker() and arrange(), called at the end, both read
    // it.
    k_ = c->uiScale();
    const auto &colors = c->theme().color;
    column_->setSpacing(qRound(22 * k_));
    leftColumn_->setSpacing(qRound(22 * k_));
    sideRow_->setSpacing(qRound(40 * k_));
    rows_->setSpacing(qRound(14 * k_));
    // columnHeight() measures the card at no more than this width, so the limit has to be set
    // before arrange() runs.
    card_->setMaximumWidth(qRound(460 * k_));
    greeting_->setFont(c->sz(44, QFont::Bold, std::nullopt, ThemeFontRole::title));
    designsystem::paintText(greeting_, colors.textColor());
    subtitle_->setFont(c->sz(22, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(subtitle_, colors.textSecondaryColor());
    note_->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
    designsystem::paintText(note_, colors.textSecondaryColor());
    const int iconSide = qRound(18 * k_);
    for (std::size_t i = 0; i < benefitRows_.size(); ++i) {
        const Row &row = benefitRows_[i];
        row.icon->setFixedWidth(qRound(26 * k_));
        // The icon is a bitmap, so it is drawn anew for the current size, accent colour and pixel
        // ratio.
        row.icon->setPixmap(
            designsystem::SystemIcons::pixmap(QString::fromStdString(benefits()[i].symbol),
                                              iconSide, colors.accentColor(), devicePixelRatioF()));
        row.title->setFont(c->sz(15, QFont::DemiBold, std::nullopt, ThemeFontRole::body));
        designsystem::paintText(row.title, colors.textColor());
        row.detail->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
        designsystem::paintText(row.detail, colors.textSecondaryColor());
        // Item i of rows_ is the line of benefit i, since the constructor adds nothing else to
        // that layout.
        if (auto *line = qobject_cast<QHBoxLayout *>(rows_->itemAt(int(i))->layout()))
            line->setSpacing(qRound(12 * k_));
    }
    placePicker();
    // New fonts and spacings change the column's height without necessarily resizing the viewport,
    // so the choice is made again here.
    arrange();
}

void WelcomeView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePicker();
}

bool WelcomeView::event(QEvent *event) {
    // The language control sizes itself after a change of look: it keeps its corner.
    if (event->type() == QEvent::LayoutRequest)
        placePicker();
    return QWidget::event(event);
}

void WelcomeView::placePicker() {
    const QSize size = picker_->sizeHint();
    const int margin = qRound(20 * k_);
    // Pins the picker to the top right by hand. In a view 1000 wide at scale 1, a picker 160 wide
    // gets x = 1000 - 20 - 160 = 820 and y = 20.
    picker_->setGeometry(width() - margin - size.width(), margin, size.width(), size.height());
}

} // namespace onboarding
