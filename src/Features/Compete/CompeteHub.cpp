/*
 * Builds the pane as one scrolling column of cards and keeps it in step with a few fields: the
 * typed code, the chosen unit, the busy and error state of room creation, and the last board. User
 * actions and coordinator signals change those fields, then refresh() or refreshBoard() brings the
 * widgets into line with them. Room calls go out through the coordinator and are answered later,
 * back on the pane. Lengths kept in points are turned into pixels by restyle(), which relies on
 * the lists of columns and rows that the constructor fills. Showing the pane picks a unit and
 * fetches the board.
 */
#include "Features/Compete/CompeteHub.h"

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/Divider.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Compete/CompeteHubModel.h"
#include "Features/Compete/RaceViewModels.h"
#include "Features/Compete/ThemedField.h"
#include "Features/Compete/ThemedLabel.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "KQCompete/RoomAPI.h"
#include "KQCompete/RoomSettings.h"
#include "KQTyping/UnicodeText.h"
#include "Localization/QtText.h"

#include <QAccessibleWidget>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::compete {

using hqxthemekit::ThemeColorTokens;
using hqxthemekit::ThemeFontDesign;
using hqxthemekit::ThemeFontRole;
using l10n::qtr;

namespace {

// The colour is a pointer to a member of the theme's token set, not a fixed QColor, so callers
// name a role and leave the shade to the theme.
ThemedLabel *label(double size, QFont::Weight weight, ThemedLabel::Token color,
                   const QString &text = {}, ThemeFontRole role = ThemeFontRole::body) {
    auto *l = new ThemedLabel(size, weight, color, std::nullopt, role);
    l->setText(text);
    return l;
}

// A card's heading: its icon and its title.
designsystem::IconLabel *heading(const QString &icon, const QString &text) {
    auto *h = new designsystem::IconLabel(
        icon, text, {17, QFont::DemiBold, ThemeFontRole::title, designsystem::Token::text});
    h->setObjectName(QStringLiteral("heading"));
    return h;
}

// A card: the theme's surface on rounded corners.
class Card : public QFrame {
public:
    // Theme and scale are copied whenever the tracker reports, so painting needs no lookup. Until
    // the first report the fallback theme and a scale of 1 stand in.
    Card() {
        new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
            theme_ = c->theme();
            k_ = c->uiScale();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme_.color.borderColor(), std::max(theme_.border.width, 0.8)));
        p.setBrush(theme_.color.surfaceColor());
        const double r = theme_.radius.card * k_;
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    hqxthemekit::AppThemeDefinition theme_ = hqxthemekit::AppThemeDefinition::classicFallback();
    double k_ = 1;
};

// One row of the weekly board.
// One row of the weekly board, its lengths in points times `k`.
QWidget *boardRow(const kqcompete::BoardRow &row, double k) {
    // Rounds after scaling, as layouts take whole pixels: 26 points at a scale of 1.25 are 32.5
    // and become 33.
    const auto pt = [k](double points) { return qRound(points * k); };
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(pt(8), pt(6), pt(8), pt(6));
    h->setSpacing(pt(10));
    const auto medal = medalColor(row.rank);
    auto *place =
        label(14, QFont::Bold,
              medal ? &ThemeColorTokens::onAccentColor : &ThemeColorTokens::textSecondaryColor,
              QString::number(row.rank));
    place->setAlignment(Qt::AlignCenter);
    place->setFixedSize(pt(26), pt(26));
    // Ranks with a medal colour get a filled disc: at a scale of 1 the box is 26 wide and the
    // radius 13, a full circle. The other ranks stay plain numbers in a box of the same size, so
    // the columns line up.
    if (medal)
        place->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: %2px;")
                                 .arg(medal->name())
                                 .arg(pt(13)));
    auto *badge = new QWidget; // the place, centred in a box 36 wide
    badge->setFixedWidth(pt(36));
    auto *b = new QHBoxLayout(badge);
    b->setContentsMargins(0, 0, 0, 0);
    b->addWidget(place, 0, Qt::AlignCenter);
    h->addWidget(badge);
    // Takes the first grapheme and not the first QChar, so a letter written with combining marks
    // stays whole. An empty name leaves the disc blank.
    const auto chars = kqtyping::unicode::graphemes(row.name);
    auto *initial =
        label(13, QFont::Bold, &ThemeColorTokens::onAccentColor,
              chars.empty() ? QString() : QString::fromStdString(chars.front()).toUpper());
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(pt(28), pt(28));
    // The fill is set again when the theme changes, but the radius is fixed at the scale the row
    // was built with. That holds because a scale change rebuilds the rows through refreshBoard().
    // The colour is written as HexArgb since the plain name drops the alpha: 0.55 gives an alpha
    // byte of 8c, which sets other players apart from the solid disc of the user's own row.
    new hqxthemekit::ThemeContextTracker(initial, [initial, me = row.me, radius = pt(14)](auto *c) {
        QColor fill = c->theme().color.accentColor();
        fill.setAlphaF(me ? 1.0f : 0.55f);
        initial->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                   .arg(fill.name(QColor::HexArgb))
                                   .arg(radius));
    });
    h->addWidget(initial);
    h->addWidget(label(15, row.me ? QFont::Bold : QFont::Normal, &ThemeColorTokens::textColor,
                       QString::fromStdString(row.name)));
    if (row.me) {
        auto *me = new hqxthemekit::ThemedBadge(qtr("bạn"));
        me->setObjectName(QStringLiteral("meBadge"));
        designsystem::setAccessibleRole(me, QAccessible::StaticText);
        me->setAccessibleName(qtr("bạn"));
        h->addWidget(me, 0, Qt::AlignVCenter);
    }
    h->addStretch();
    h->addWidget(label(12, QFont::Normal, &ThemeColorTokens::textSecondaryColor,
                       qtr("%lld ván", {row.games})));
    auto *score =
        label(15, QFont::DemiBold, &ThemeColorTokens::textColor, qtr("%lld điểm", {row.score}));
    score->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    score->setFixedWidth(pt(110));
    h->addWidget(score);
    return w;
}

// The code boxes read as the text field they are, the typed code as its value.
class RoomCodeAccessible : public QAccessibleWidget {
public:
    explicit RoomCodeAccessible(RoomCodeField *field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}
    QString text(QAccessible::Text t) const override {
        // Just the value is answered here; the name set on the widget and the other texts come
        // from the base class.
        if (t == QAccessible::Value)
            return static_cast<RoomCodeField *>(widget())->code();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        return s;
    }
};

QAccessibleInterface *roomCodeAccessible(const QString &className, QObject *object) {
    // The class name comes with its namespace, so it is compared with the one in the meta object.
    // Returning null for other classes lets Qt go on looking for an interface elsewhere.
    if (className == QLatin1String(RoomCodeField::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new RoomCodeAccessible(static_cast<RoomCodeField *>(object));
    return nullptr;
}

} // namespace

RoomCodeField::RoomCodeField(QWidget *parent) : QWidget(parent) {
    // The factory list belongs to the whole process, so a static initialiser installs this one
    // with the first field and not again for later ones.
    static const bool accessible = (QAccessible::installFactory(&roomCodeAccessible), true);
    (void)accessible;
    setFocusPolicy(Qt::StrongFocus);
    // Digits then arrive as plain key events. The field has no handler for text composed by an
    // input method, so such text would not reach keyPressEvent().
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAccessibleName(qtr("Mã phòng 6 số"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RoomCodeField::setCode(const QString &typed) {
    const QString code = normalizedRoomCode(typed);
    // A key that normalising drops, such as a letter, leaves the code as it was, and nothing is
    // repainted or announced. Past this point the code has really changed, so codeChanged() is
    // never sent for an equal value.
    if (code == code_)
        return;
    code_ = code;
    update();
    // The event is built only when an accessibility client is listening. It carries the same text
    // that RoomCodeAccessible gives as the value.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, code_);
        QAccessible::updateAccessibility(&changed);
    }
    emit codeChanged();
}

QSize RoomCodeField::sizeHint() const {
    // Six boxes 44 wide, five gaps of 8 and a margin of 2 on both sides make 308 by 56.
    // paintEvent() uses the same numbers, so change them together.
    return {6 * 44 + 5 * 8 + 4, 52 + 4};
}

void RoomCodeField::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Backspace) {
        // Backspace rebuilds the code without its last character: 123456 becomes 12345. The test
        // is written as i + 1 < size because size - 1 would wrap round on an empty code; here the
        // loop simply does not run and setCode() sees no change.
        const auto chars = kqtyping::unicode::graphemes(code_.toStdString());
        std::string shorter;
        for (std::size_t i = 0; i + 1 < chars.size(); ++i)
            shorter += chars[i];
        setCode(QString::fromStdString(shorter));
        return;
    }
    // Printable text is appended and left to setCode() to filter. Keys with Ctrl, and keys without
    // printable text such as Return, go on to the base class, which ignores them so that the pane
    // can act on Return.
    if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
        event->text().front().isPrint()) {
        setCode(code_ + event->text());
        return;
    }
    QWidget::keyPressEvent(event);
}

void RoomCodeField::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    update();
}

void RoomCodeField::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

void RoomCodeField::paintEvent(QPaintEvent *) {
    const auto *context = hqxthemekit::ThemeContext::of(this);
    const auto &theme =
        context ? context->theme() : hqxthemekit::ThemeContext::defaultContext()->theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto chars = kqtyping::unicode::graphemes(code_.toStdString());
    // With three digits typed, box 3, the fourth, is marked. With all six typed the mark stays on
    // the last box, and without focus no box has one.
    const auto active = activeCodeBox(int(chars.size()), hasFocus());
    p.setFont(
        theme.scaledFont(24, 1, QFont::DemiBold, ThemeFontDesign::monospaced, ThemeFontRole::body));
    for (int i = 0; i < 6; ++i) {
        // Box i starts at 2 + 52 * i, so the last one spans 262 to 306 of the 308 pixels. The
        // margin leaves room for the outer half of the 2-pixel pen around the active box.
        const QRectF box(2 + i * (44 + 8), 2, 44, 52);
        const bool on = active && *active == i;
        p.setPen(QPen(on ? theme.color.accentColor() : theme.color.borderColor(), on ? 2 : 1));
        p.setBrush(theme.color.surfaceColor());
        p.drawRoundedRect(box, 10, 10);
        if (std::size_t(i) < chars.size()) {
            p.setPen(theme.color.textColor());
            p.drawText(box, Qt::AlignCenter, QString::fromStdString(chars[std::size_t(i)]));
        }
    }
}

namespace {

// The unit menu's button: the chevron icon stands for the menu, so the style's own small arrow,
// which it would draw over the end of the text, is left out.
class UnitMenuButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void initStyleOption(QStyleOptionToolButton *option) const override {
        // The base call comes first because it fills in the features; a flag cleared before it
        // would be set again. Only what the style is told changes, so the menu still opens.
        QToolButton::initStyleOption(option);
        option->features &= ~QStyleOptionToolButton::HasMenu;
    }
};

} // namespace

CompeteHub::CompeteHub(std::shared_ptr<app::AppCoordinator> app, std::function<int(int, int)> draw,
                       QWidget *parent)
    : QWidget(parent), app_(std::move(app)) {
    // The upper bound of bounded() is left out of its range, hence high + 1: for 0 to 9999 it is
    // asked for numbers below 10000.
    if (!draw)
        draw = [](int low, int high) {
            return int(QRandomGenerator::system()->bounded(low, high + 1));
        };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page_ = page;
    scroll->setWidget(page);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *v = new QVBoxLayout(page);
    column_ = v;
    v->addWidget(
        label(30, QFont::Bold, &ThemeColorTokens::textColor, qtr("Thi đấu"), ThemeFontRole::title));
    v->addWidget(label(14, QFont::Normal, &ThemeColorTokens::textSecondaryColor,
                       qtr("Cả lớp gõ cùng một cụm, cùng lúc. Điểm tính theo độ chính xác, tốc độ "
                           "và chuỗi cụm đúng liền. Phòng tối đa 25 người.")));

    auto *cards = new QHBoxLayout;
    cards_ = cards;
    // Join card.
    auto *joinCard = new Card;
    joinCard_ = joinCard;
    {
        auto *c = new QVBoxLayout(joinCard);
        // Each card's column is listed with its spacing in points, and restyle() works out the
        // pixels from that. A column left out of the list would keep the style's default margins
        // at every interface size.
        cardColumns_.push_back({c, 12});
        c->addWidget(heading("person.badge.plus", qtr("Vào phòng")));
        code_ = new RoomCodeField;
        c->addWidget(code_, 0, Qt::AlignHCenter);
        password_ = new ThemedField;
        password_->setEchoMode(QLineEdit::Password);
        password_->setPlaceholderText(qtr("Mật khẩu phòng (nếu có)"));
        password_->setAccessibleName(qtr("Mật khẩu phòng (nếu có)"));
        hqxthemekit::sz(password_, 16, QFont::Normal);
        c->addWidget(password_);
        nameNote_ = label(12, QFont::Normal, &ThemeColorTokens::textSecondaryColor);
        c->addWidget(nameNote_);
        c->addStretch();
        join_ = new designsystem::BigButton(qtr("Vào phòng (Enter)"), true);
        c->addWidget(join_);
    }
    cards->addWidget(joinCard, 1, Qt::AlignTop);
    // Create card.
    auto *createCard = new Card;
    createCard_ = createCard;
    {
        auto *c = new QVBoxLayout(createCard);
        cardColumns_.push_back({c, 12});
        c->addWidget(heading("flag.checkered", qtr("Tạo phòng")));
        // Guest and host parts both live in the card, and refresh() shows one of them depending on
        // whether an account is signed in. The typed title and password thus outlast signing out
        // and in.
        guest_ = new QWidget;
        {
            auto *g = new QVBoxLayout(guest_);
            g->setContentsMargins(0, 0, 0, 0);
            g->addWidget(label(13, QFont::Normal, &ThemeColorTokens::textSecondaryColor,
                               qtr("Tạo phòng cần tài khoản miễn phí. Vào phòng của người khác "
                                   "thì không cần.")));
            g->addStretch();
            auto *signIn = new designsystem::BigButton(qtr("Đăng nhập"), false);
            signIn->setObjectName(QStringLiteral("signIn"));
            connect(signIn, &QAbstractButton::clicked, this, [this] {
                app_->setAuthPage(app::AuthPage::signIn);
                app_->setShowAuth(true);
            });
            g->addWidget(signIn);
        }
        c->addWidget(guest_);
        host_ = new QWidget;
        {
            auto *g = new QVBoxLayout(host_);
            g->setContentsMargins(0, 0, 0, 0);
            hostColumn_ = g;
            unitButton_ = new UnitMenuButton;
            unitButton_->setObjectName(QStringLiteral("unitMenu"));
            unitButton_->setPopupMode(QToolButton::InstantPopup);
            unitButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            unitButton_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            unitMenu_ = new QMenu(unitButton_);
            unitButton_->setMenu(unitMenu_);
            g->addWidget(unitButton_);
            // One captioned field on a line. The caption is also the placeholder and the
            // accessible name, and the row is listed so that restyle() can give the captions one
            // common width.
            const auto row = [&](const QString &caption, QLineEdit *field) {
                auto *h = new QHBoxLayout;
                auto *l = label(12, QFont::Normal, &ThemeColorTokens::textSecondaryColor, caption);
                fieldRows_.push_back({h, l});
                h->addWidget(l);
                field->setPlaceholderText(caption);
                field->setAccessibleName(caption);
                hqxthemekit::sz(field, 16, QFont::Normal);
                h->addWidget(field, 1);
                g->addLayout(h);
            };
            title_ = new ThemedField;
            row(qtr("Tên phòng"), title_);
            // Starts out with four digits the user can overwrite. It is shown in clear, unlike the
            // password typed for joining, since it has to be passed on to the players.
            newPassword_ = new ThemedField(proposedPassword(draw));
            row(qtr("Mật khẩu phòng"), newPassword_);
            errorLabel_ = label(13, QFont::Normal, &ThemeColorTokens::dangerColor);
            g->addWidget(errorLabel_);
            g->addStretch();
            create_ = new designsystem::BigButton(qtr("Tạo phòng và vào sảnh"), true);
            connect(create_, &QAbstractButton::clicked, this, &CompeteHub::create);
            g->addWidget(create_);
        }
        c->addWidget(host_);
    }
    cards->addWidget(createCard, 1, Qt::AlignTop);
    v->addLayout(cards);

    auto *boardCard = new Card;
    {
        auto *c = new QVBoxLayout(boardCard);
        cardColumns_.push_back({c, 8});
        auto *h = new QHBoxLayout;
        h->addWidget(heading("trophy", qtr("Bảng xếp hạng tuần")));
        h->addStretch();
        auto *reload = new QPushButton(qtr("Tải lại"));
        connect(reload, &QPushButton::clicked, this, &CompeteHub::load);
        h->addWidget(reload);
        c->addLayout(h);
        c->addWidget(label(12, QFont::Normal, &ThemeColorTokens::textSecondaryColor,
                           qtr("Tính từ thứ Hai 00:00 giờ Việt Nam. Chỉ người đã đăng nhập có "
                               "điểm trên bảng.")));
        boardRows_ = new QVBoxLayout;
        c->addLayout(boardRows_);
    }
    v->addWidget(boardCard);
    v->addStretch();

    // The signals are connected and the first refresh is run only now, because refresh() touches
    // widgets from both cards and their pointers have to be set by then.
    connect(code_, &RoomCodeField::codeChanged, this, &CompeteHub::refresh);
    connect(join_, &QAbstractButton::clicked, this, &CompeteHub::enter);
    connect(app_.get(), &app::AppCoordinator::accountChanged, this, &CompeteHub::refresh);
    connect(app_.get(), &app::AppCoordinator::saveChanged, this, &CompeteHub::refresh);
    refresh();
    // Every length is in points times the interface size; the board's rows are built at it.
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
        restyle(c->uiScale());
        refreshBoard();
    });
}

// Every length is worked out afresh from its points and not from the current pixels, so repeated
// calls do not add up: a margin of 24 is 30 at a scale of 1.25, however often the scale has
// changed before. The cards are placed last, as the room they have depends on the margins, spacing
// and page width set here.
void CompeteHub::restyle(double k) {
    const auto pt = [k](double points) { return qRound(points * k); };
    page_->setMaximumWidth(pt(1000));
    column_->setContentsMargins(pt(24), pt(24), pt(24), pt(24));
    column_->setSpacing(pt(20));
    cards_->setSpacing(pt(16));
    for (const auto &[column, spacing] : cardColumns_) {
        column->setContentsMargins(pt(18), pt(18), pt(18), pt(18));
        column->setSpacing(pt(spacing));
    }
    hostColumn_->setSpacing(pt(10));
    for (const auto &[row, caption] : fieldRows_) {
        row->setSpacing(pt(10));
        caption->setFixedWidth(pt(96));
    }
    boardRows_->setSpacing(pt(2));
    placeCards();
}

void CompeteHub::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeCards();
}

void CompeteHub::placeCards() {
    const QMargins margins = column_->contentsMargins();
    // Measured from the pane and not from the page, since the scroll area does not shrink the page
    // below its minimum width. For example, a pane 700 wide with margins of 24 leaves 652; cards
    // needing 300 and 330 with a gap of 16 take 646 and stand side by side, while at 690 only 642
    // are left and they are stacked.
    const int room = std::min(width(), page_->maximumWidth()) - margins.left() - margins.right();
    const int needed = joinCard_->minimumSizeHint().width() +
                       createCard_->minimumSizeHint().width() + cards_->spacing();
    cards_->setDirection(room >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void CompeteHub::setUnit(const QString &unit) {
    unit_ = unit;
    // Every change of unit, by hand or picked, replaces the title.
    title_->setText(QString::fromStdString(app_->unitTitle(unit_.toStdString())));
    refresh();
}

void CompeteHub::pickDefaultUnit() {
    // A unit already chosen is kept when the pane is shown again; going through setUnit() would
    // also overwrite a title the user has typed.
    if (!unit_.isEmpty())
        return;
    if (auto next = app_->next(apptypes::Skill::vocab)) {
        setUnit(next->unit.id);
        return;
    }
    // Without a next vocabulary unit, the first unit of the first lesson is used. If there is no
    // catalog yet, or that lesson is empty, the unit stays empty, the create button stays off, and
    // the next showing tries again.
    const auto &catalog = app_->catalog();
    if (catalog && !catalog->lessons.empty() && !catalog->lessons.front().units.empty())
        setUnit(catalog->lessons.front().units.front().id);
}

void CompeteHub::refresh() {
    nameNote_->showText(
        qtr("Bạn hiện là “%@”. Đổi biệt danh ở mục Tài khoản.", {app_->displayName()}));
    // This is the check on the code's length: enter() does not repeat it, and the Return key looks
    // at the same button state.
    join_->setEnabled(kqtyping::unicode::graphemes(code_->code().toStdString()).size() == 6);
    const bool signedIn = app_->account().has_value();
    guest_->setVisible(!signedIn);
    host_->setVisible(signedIn);
    unitButton_->setText(qtr("Unit: %@", {app_->unitTitle(unit_.toStdString())}));
    {
        const auto *context = hqxthemekit::ThemeContext::of(this);
        const auto &theme =
            context ? context->theme() : hqxthemekit::ThemeContext::defaultContext()->theme();
        const int side = unitButton_->fontMetrics().height();
        unitButton_->setIconSize(QSize(side, side));
        unitButton_->setIcon(
            designsystem::SystemIcons::pixmap(QStringLiteral("chevron.up.chevron.down"), side,
                                              theme.color.textColor(), devicePixelRatioF()));
    }
    // Filled once, at the first refresh that finds a catalog. Later refreshes see a menu with
    // entries and skip this, which keeps them from adding each unit again.
    if (unitMenu_->isEmpty() && app_->catalog()) {
        auto *group = new QActionGroup(unitMenu_);
        group->setExclusive(true);
        for (const auto &lesson : app_->catalog()->lessons)
            for (const auto &unit : lesson.units) {
                QAction *a = unitMenu_->addAction(
                    qtr("%@ · %@", {lesson.title.toStdString(), unit.title.toStdString()}));
                a->setCheckable(true);
                a->setData(unit.id);
                group->addAction(a);
                connect(a, &QAction::triggered, this, [this, id = unit.id] { setUnit(id); });
            }
    }
    // Brings the tick in line when the unit was set from code and not picked. setChecked() does
    // not emit triggered, so this does not lead back into setUnit().
    for (QAction *a : unitMenu_->actions())
        a->setChecked(a->data().toString() == unit_);
    errorLabel_->setVisible(error_.has_value());
    if (error_)
        errorLabel_->showText(QStringLiteral("⚠ ") + *error_);
    create_->setText(busy_ ? qtr("Đang tạo…") : qtr("Tạo phòng và vào sảnh"));
    create_->setEnabled(!busy_ && !unit_.isEmpty());
}

void CompeteHub::refreshBoard() {
    // takeAt() hands over the layout item but leaves its widget alive under the page, so both are
    // deleted, the widget first because it is reached through the item.
    while (QLayoutItem *item = boardRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A board already fetched comes before the error, so a failed reload leaves the last board on
    // screen. The error note appears only while no board has ever arrived, and the busy bar until
    // the first answer.
    if (board_) {
        if (board_->rows.empty())
            boardRows_->addWidget(label(14, QFont::Normal, &ThemeColorTokens::textSecondaryColor,
                                        qtr("Tuần này chưa có ván nào.")));
        for (const BoardLine &line : boardLines(*board_)) {
            if (line.kind == BoardLine::Kind::divider) {
                boardRows_->addWidget(new designsystem::Divider);
            } else {
                boardRows_->addWidget(
                    boardRow(line.row, hqxthemekit::ThemeContext::of(this)->uiScale()));
            }
        }
    } else if (boardError_) {
        auto *note = label(14, QFont::Normal, &ThemeColorTokens::textSecondaryColor,
                           noService() ? kqcompete::RoomSettings::notSetText()
                                       : qtr("Chưa tải được bảng. Kiểm tra mạng."));
        note->setObjectName(QStringLiteral("boardNote"));
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        boardRows_->addWidget(note);
    } else {
        auto *busy = new QProgressBar;
        // A range from 0 to 0 makes Qt show a moving busy bar without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(qRound(200 * hqxthemekit::ThemeContext::of(this)->uiScale()));
        boardRows_->addWidget(busy);
    }
}

bool CompeteHub::noService() const {
    return kqcompete::RoomSettings::isBuiltIn(app_->roomAPI().base());
}

void CompeteHub::load() {
    if (noService()) {
        // Nothing to ask: the built-in address never resolves.
        boardError_ = true;
        refreshBoard();
        return;
    }
    // Without an account the board is still asked for, just with no token.
    std::optional<QString> token;
    if (app_->account())
        token = app_->account()->token;
    // The answer can come after the pane is gone. The guarded pointer is then null, and both
    // handlers return before touching a member.
    QPointer<CompeteHub> self(this);
    app_->roomAPI()
        .board(token)
        .then(this,
              [self](const kqcompete::Board &board) {
                  if (!self)
                      return;
                  if (!self->shown_) {
                      // The pane left the screen: the fetch counts as cancelled, a failure.
                      self->boardError_ = true;
                      self->refreshBoard();
                      return;
                  }
                  self->board_ = board;
                  self->boardError_ = false;
                  self->refreshBoard();
              })
        .onFailed(this, [self] {
            if (!self)
                return;
            self->boardError_ = true;
            self->refreshBoard();
        });
}

void CompeteHub::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Set before load(), whose answer handler reads it. The refresh below is needed even when the
    // unit is kept, since pickDefaultUnit() then returns without one.
    shown_ = true;
    pickDefaultUnit();
    refresh();
    load();
}

void CompeteHub::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    shown_ = false;
}

void CompeteHub::keyPressEvent(QKeyEvent *event) {
    // Return anywhere in the pane joins, as the join button's shortcut.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (join_->isEnabled())
            enter();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompeteHub::enter() {
    // Reached through the join button or Return, both of which need the button enabled, so the
    // code has six characters here.
    app_->enterRoom(code_->code(), password_->text());
}

void CompeteHub::create() {
    // Marking the pane busy and refreshing before the call turns the button off, so a second click
    // cannot ask for another room while this one is pending. The last error is cleared at the same
    // time.
    busy_ = true;
    error_.reset();
    refresh();
    QPointer<CompeteHub> self(this);
    app_->createRoom(roomTitleToSend(title_->text()), roomPasswordToSend(newPassword_->text()),
                     unit_.toStdString())
        .then(this,
              [self](const QString &) {
                  if (!self)
                      return;
                  self->busy_ = false;
                  self->refresh();
              })
        .onFailed(this, [self] {
            if (!self)
                return;
            // Without a room service the message says so, as advice about the network would not
            // help. Busy is cleared here as on success, or the button would stay off.
            self->error_ = self->noService()
                               ? kqcompete::RoomSettings::notSetText()
                               : qtr("Chưa tạo được phòng. Kiểm tra mạng hoặc đăng nhập lại.");
            self->busy_ = false;
            self->refresh();
        });
}

} // namespace features::compete
