/*
 * Drives the compete pane through its three cards, which join a room by code, create one as a
 * signed-in host and show the weekly board, and checks the screen, the texts and the requests the
 * test server has recorded. Guest tests use the fixture's coordinator; host tests build their own
 * with a stored session. Showing the pane starts loading the board, so a test sets the server's
 * reply beforehand. The model's functions are tested without widgets, and the remaining tests look
 * at drawing and layout.
 */
#include "Features/Compete/CompeteHub.h"

#include "DesignSystem/BigButton.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Compete/CompeteHubModel.h"
#include "Features/Compete/ThemedField.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "KQCompete/RoomSettings.h"
#include "RoomScreenFixture.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using competetest::RoomScreenFixture;
using features::compete::BoardLine;
using features::compete::CompeteHub;
using testsupport::waitUntil;

namespace {

struct CompeteHubTest : RoomScreenFixture {
    // Signs in with a stored session, as after a sign-in.
    std::shared_ptr<app::AppCoordinator> signedIn() {
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        // The same defaults as the fixture's, so this coordinator finds the test server under
        // roomsURL as well.
        o.defaults = defaults.get();
        o.account = app::AccountSession{"tok-9", {"u9", "co.lan@example.com"}};
        return app::AppCoordinator::create(o);
    }
    // Gives the JSON bodies of the recorded POST requests in order. Board loads are left out, so
    // the number of entries is the number of rooms asked for.
    std::vector<nlohmann::json> creations() const {
        std::vector<nlohmann::json> out;
        for (const auto &r : server.requests())
            if (r.method == "POST")
                out.push_back(nlohmann::json::parse(r.body.toStdString()));
        return out;
    }
};

// The values all follow from the rank, which keeps rows distinct: row(7) is "Người 7" with 70 and
// 7.
kqcompete::BoardRow row(std::int64_t rank, bool me = false) {
    return {rank, "Người " + std::to_string(rank), 10 * rank, rank, me};
}

} // namespace

TEST_F(CompeteHubTest, JoinsByTypingTheCodeIntoTheBoxes) {
    const QString six = "123456";
    CompeteHub hub(app);
    hub.show();
    hub.codeField()->setFocus();
    QTest::keyClicks(hub.codeField(), "12");
    EXPECT_FALSE(hub.joinButton()->isEnabled());
    // Empties the boxes, so that the full code below starts in the first one.
    hub.codeField()->setCode({});
    for (QChar c : six + "x 9") // letters, spaces and a seventh digit are dropped
        QTest::keyClick(hub.codeField(), c.toLatin1());
    EXPECT_EQ(hub.codeField()->code(), six);
    // Read as a text field holding the code.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(hub.codeField());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::EditableText);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Mã phòng 6 số"));
    EXPECT_EQ(read->text(QAccessible::Value), six);
    EXPECT_TRUE(hub.joinButton()->isEnabled());
    // Return joins within the key press itself: the screen and the room are checked with no wait
    // in between.
    QTest::keyClick(hub.codeField(), Qt::Key_Return);
    EXPECT_EQ(app->screen(), app::Screen::race());
    ASSERT_NE(app->room(), nullptr);
    EXPECT_EQ(app->room()->code(), six);
}

TEST_F(CompeteHubTest, AHostCreatesARoomFromASampleUnit) {
    auto host = signedIn();
    // The second argument stands in for the random number source. It always gives 7, which the
    // pane pads to the four digits 0007.
    CompeteHub hub(host, [](int, int) { return 7; });
    hub.show();
    EXPECT_EQ(hub.newPasswordField()->text(), "0007");
    ASSERT_FALSE(hub.unit().isEmpty()); // the next vocabulary unit
    EXPECT_EQ(hub.titleField()->text().toStdString(), host->unitTitle(hub.unit().toStdString()));
    // Choosing another unit replaces an edited title.
    hub.titleField()->setText("Lớp tôi");
    QAction *other = nullptr;
    // Any unit but the current one will do; with several, the last in the menu is taken.
    for (QAction *a : hub.unitMenu()->menu()->actions())
        if (a->data().toString() != hub.unit())
            other = a;
    ASSERT_NE(other, nullptr);
    other->trigger();
    EXPECT_EQ(hub.titleField()->text().toStdString(), host->unitTitle(hub.unit().toStdString()));
    EXPECT_TRUE(other->isChecked());

    // Both texts are longer than what may be sent: 100 characters against a limit of 80, and 40
    // against 32.
    hub.titleField()->setText(QString(100, QChar(u'ồ')));
    hub.newPasswordField()->setText(QString(40, '9'));
    hub.createButton()->click();
    EXPECT_FALSE(hub.createButton()->isEnabled()); // busy
    // The host's own coordinator changes screen, not the fixture's `app`.
    ASSERT_TRUE(waitUntil([&] { return host->screen() == app::Screen::race(); }));
    const auto sent = creations();
    ASSERT_EQ(sent.size(), 1u);
    // The expected title is built character by character because each ồ takes three bytes in
    // UTF-8. The 80 characters are 240 bytes, so a cut by bytes would show up here.
    std::string title;
    for (int i = 0; i < 80; ++i)
        title += "ồ";
    EXPECT_EQ(sent[0]["title"], title);
    EXPECT_EQ(sent[0]["password"], std::string(32, '9'));
    // Reads the chosen unit's lesson from the coordinator to compare: the room's first segment
    // must be the English text that opens the lesson.
    const auto lesson =
        host->lesson(hub.unit().toStdString(), std::nullopt, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(lesson);
    EXPECT_EQ(sent[0]["segs"][0], lesson->paras[0][0].en);
    // The button comes back after a success too. This is waited for, as it may happen later than
    // the change of screen.
    EXPECT_TRUE(waitUntil([&] { return hub.createButton()->isEnabled(); }));
}

TEST_F(CompeteHubTest, AFailedCreationSaysSo) {
    server.setCreateReply(testsupport::Reply{500, "{}", "application/json", {}, 0});
    auto host = signedIn();
    CompeteHub hub(host);
    hub.show();
    // An empty title is allowed; the request at the end of the test shows the default sent in its
    // place.
    hub.titleField()->clear();
    hub.createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return hub.error().has_value(); }));
    EXPECT_EQ(*hub.error(), "Chưa tạo được phòng. Kiểm tra mạng hoặc đăng nhập lại.");
    EXPECT_TRUE(hub.createButton()->isEnabled());
    // The request did reach the server, so the error comes from its 500 reply. With no request
    // recorded, at() would throw and fail the test.
    EXPECT_EQ(creations().at(0)["title"], "Phòng gõ");
}

TEST_F(CompeteHubTest, AGuestGetsTheBoardWithoutAToken) {
    // The learner's own row has rank 9 and is not among the four listed, so it must survive
    // encoding and reading as a separate value.
    kqcompete::Board board{1700000000, {row(1), row(2), row(3), row(4)}, row(9, true)};
    server.setBoardReply(
        {200, QByteArray::fromStdString(kqcompete::encodeBoard(board)), "application/json", {}, 0});
    CompeteHub hub(app);
    hub.show();
    ASSERT_TRUE(waitUntil([&] { return hub.board().has_value(); }));
    EXPECT_EQ(*hub.board(), board);
    // Covers all requests recorded so far, so a token sent with an earlier one would be found as
    // well.
    for (const auto &r : server.requests()) {
        EXPECT_FALSE(r.hasHeader("authorization"));
    }
    EXPECT_FALSE(hub.createButton()->isVisible()); // guests create nothing
    // A reload that fails keeps the board.
    server.setBoardReply({200, "not json", "application/json", {}, 0});
    // The status is 200 but the body cannot be read as a board, which counts as a failure just
    // like a refused request.
    hub.load();
    ASSERT_TRUE(waitUntil([&] { return hub.boardError(); }));
    EXPECT_EQ(*hub.board(), board);
}

// The guest's sign-in opens the sign-in page whatever page was asked for last.
TEST_F(CompeteHubTest, AGuestsSignInAsksForTheSignInPage) {
    // A page other than sign-in is set first, so the sign-in page at the end must come from the
    // click.
    app->setAuthPage(app::AuthPage::change);
    CompeteHub hub(app);
    hub.show();
    auto *signIn = hub.findChild<QAbstractButton *>("signIn");
    ASSERT_NE(signIn, nullptr);
    signIn->click();
    EXPECT_EQ(app->authPage(), app::AuthPage::signIn);
    EXPECT_TRUE(app->showAuth());
}

// A fetch that ends after the pane left the screen counts as cancelled: a failure, no board.
TEST_F(CompeteHubTest, ABoardArrivingAfterThePaneLeftIsAFailure) {
    kqcompete::Board board{1700000000, {row(1)}, std::nullopt};
    server.setBoardReply(
        {200, QByteArray::fromStdString(kqcompete::encodeBoard(board)), "application/json", {}, 0});
    CompeteHub hub(app);
    hub.show();
    // Hidden before the event loop has run, so the fetch cannot have ended yet. The reply itself
    // is a good board; leaving the screen is the sole reason for the failure.
    hub.hide();
    ASSERT_TRUE(waitUntil([&] { return hub.boardError(); }));
    EXPECT_FALSE(hub.board().has_value());
}

// With the built-in address the pane asks nothing and says where the service is set.
TEST_F(CompeteHubTest, WithoutARoomServiceTheBoardSaysWhereToSetOne) {
    // Without this entry the settings fall back to the built-in address.
    defaults->remove("roomsURL");
    // Compared with the count at the end, so requests made before the pane existed do not matter.
    const std::size_t before = server.requests().size();
    CompeteHub hub(app);
    hub.show();
    // True right after showing, without a wait, because no request is started that could still be
    // running.
    EXPECT_TRUE(hub.boardError());
    auto *note = hub.findChild<QLabel *>("boardNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), kqcompete::RoomSettings::notSetText());
    EXPECT_TRUE(note->text().contains("roomsURL"));
    EXPECT_EQ(server.requests().size(), before);
}

TEST(CompeteHubModel, BoardLinesAddTheOwnRowAfterADivider) {
    using K = BoardLine::Kind;
    // The own row is added just when it is missing from the list: ranks 1 and 2 with an own rank
    // of 7 give row, row, divider, row. With an empty list the divider still comes first, and
    // without an own row nothing is added.
    const struct {
        const char *name;
        kqcompete::Board board;
        std::vector<K> kinds;
    } cases[] = {
        {"own row among the rows", {0, {row(1), row(2, true)}, row(2, true)}, {K::row, K::row}},
        {"own row below",
         {0, {row(1), row(2)}, row(7, true)},
         {K::row, K::row, K::divider, K::row}},
        {"no rows", {0, {}, row(7, true)}, {K::divider, K::row}},
        {"no own row", {0, {row(1)}, std::nullopt}, {K::row}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<K> kinds;
        for (const auto &line : features::compete::boardLines(c.board))
            kinds.push_back(line.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST(CompeteHubModel, SentValuesMedalsAndBoxes) {
    using namespace features::compete;
    // The default replaces a truly empty title; blanks are sent as typed.
    EXPECT_EQ(roomTitleToSend(""), "Phòng gõ");
    EXPECT_EQ(roomTitleToSend("   "), "   ");
    EXPECT_EQ(roomTitleToSend(QString(100, 'a')).size(), 80);
    EXPECT_EQ(roomPasswordToSend(QString(40, '1')).size(), 32);
    // An empty password stays empty, with no proposal put in its place.
    EXPECT_EQ(roomPasswordToSend(""), "");
    EXPECT_EQ(proposedPassword([](int, int) { return 7; }), "0007");
    // Four digits need no padding, while 7 is filled up to 0007.
    EXPECT_EQ(proposedPassword([](int, int) { return 9999; }), "9999");
    // The first three ranks have a medal colour and the fourth has none.
    EXPECT_TRUE(medalColor(1) && medalColor(2) && medalColor(3));
    EXPECT_FALSE(medalColor(4));
    // Boxes count from 0, and the active one is the next to be filled. With all six filled there
    // is no box 6, so the last one, 5, stays active; without focus there is none.
    EXPECT_EQ(activeCodeBox(0, true), 0);
    EXPECT_EQ(activeCodeBox(6, true), 5);
    EXPECT_EQ(activeCodeBox(3, false), std::nullopt);
}

// The menu's button shows the chevron and its whole title once the pane is laid out.
TEST_F(CompeteHubTest, TheUnitMenuShowsItsChevronAndItsWholeText) {
    auto host = signedIn();
    CompeteHub hub(host, [](int, int) { return 7; });
    hub.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hub));
    // The layout requests posted while the pane took its theme on showing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QToolButton *menu = hub.unitMenu();
    EXPECT_FALSE(menu->icon().isNull());
    // The button must be at least as wide as its text and icon together, or part of one would be
    // cut off.
    EXPECT_GE(menu->width(),
              menu->fontMetrics().horizontalAdvance(menu->text()) + menu->iconSize().width());
}

// The room password field is drawn as the code boxes above it are, and the learner's own board
// row carries the themed "bạn" badge, not a plain text.
TEST_F(CompeteHubTest, ThePasswordLooksLikeTheCodeBoxesAndTheOwnRowHasABadge) {
    // Rank 7 is not in the list, so the learner's row is the one added below the divider.
    kqcompete::Board board{1700000000, {row(1), row(2)}, row(7, true)};
    server.setBoardReply(
        {200, QByteArray::fromStdString(kqcompete::encodeBoard(board)), "application/json", {}, 0});
    CompeteHub hub(app);
    hub.resize(1000, 800);
    hub.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hub));
    // The expected colours are read from the pane's own theme, so the checks hold whichever theme
    // is in use.
    const auto &colors = hqxthemekit::ThemeContext::of(&hub)->theme().color;

    // The accessor's type does not offer fill() and outline(); the cast gives null if the field is
    // not the themed one.
    auto *password = qobject_cast<features::compete::ThemedField *>(hub.passwordField());
    ASSERT_NE(password, nullptr);
    EXPECT_FALSE(password->hasFrame()) << "no native frame under the themed box";
    EXPECT_EQ(password->fill(), colors.surfaceColor());
    EXPECT_EQ(password->outline(), QPen(colors.borderColor(), 1));
    EXPECT_GE(password->height(), 44);
    // Focus turns the outline from one pixel in the border colour into two in the accent colour.
    // It may arrive later through the event loop, hence the wait.
    password->setFocus();
    ASSERT_TRUE(waitUntil([&] { return password->hasFocus(); }));
    EXPECT_EQ(password->outline(), QPen(colors.accentColor(), 2));
    // What the field shows: the surface inside its outline, not the native base colour.
    const QImage face = password->grab().toImage();
    // Four pixels below the top edge, in the middle: inside the two-pixel outline and above the
    // text, so the fill alone is seen there.
    EXPECT_EQ(face.pixelColor(face.width() / 2, 4).rgb(), colors.surfaceColor().rgb());

    ASSERT_TRUE(waitUntil([&] { return hub.board().has_value(); }));
    // Lets the pane finish showing the rows of the board that has just arrived before its badges
    // are looked up.
    QCoreApplication::processEvents();
    const auto badges = hub.findChildren<hqxthemekit::ThemedBadge *>("meBadge");
    // Exactly one badge: the other two rows belong to other people.
    ASSERT_EQ(badges.size(), 1);
    EXPECT_EQ(badges.front()->text(), "bạn");
    EXPECT_TRUE(badges.front()->isVisible());
    for (const QLabel *label : hub.findChildren<QLabel *>())
        EXPECT_NE(label->text(), "bạn") << "a plain text beside the badge";
}

// The password field shows its whole placeholder at every interface size beside the sidebar of
// the default window: the cards stand one above the other where side by side it would be cut.
TEST_F(CompeteHubTest, ThePasswordPlaceholderIsWholeAtEveryScale) {
    QWidget root;
    auto *context = new hqxthemekit::ThemeContext(&root);
    context->attach(&root);
    auto *box = new QVBoxLayout(&root);
    box->setContentsMargins(0, 0, 0, 0);
    // One pane is kept through all three sizes, so this also covers a change of size while it is
    // open.
    auto *hub = new CompeteHub(app);
    box->addWidget(hub);
    for (const double scale : {1.0, 1.35, 1.5}) {
        SCOPED_TRACE(scale);
        context->setUiScale(scale);
        // What the window leaves beside a sidebar of 240 times the scale plus one pixel: 959 at
        // 1.0, 875 at 1.35 and 839 at 1.5. The pane gets narrower while its text grows.
        root.resize(1200 - (qRound(240 * scale) + 1), 735);
        root.show();
        testsupport::settleLayouts();
        QLineEdit *password = hub->passwordField();
        const int text =
            QFontMetrics(password->font()).horizontalAdvance(password->placeholderText());
        const QMargins margins = password->textMargins();
        // The text margins are taken off first, since the placeholder has just the width between
        // them.
        EXPECT_GE(password->width() - margins.left() - margins.right(), text);
    }
}

// Each card's heading carries its icon, one the icon table draws.
TEST_F(CompeteHubTest, TheCardHeadingsCarryTheirIcons) {
    CompeteHub hub(app);
    std::vector<std::pair<QString, QString>> headings;
    // The pane is not shown here: its headings must exist as soon as it has been built.
    for (const auto *h : hub.findChildren<designsystem::IconLabel *>("heading")) {
        headings.emplace_back(h->iconName(), h->label()->text());
        EXPECT_TRUE(designsystem::SystemIcons::has(h->iconName()));
    }
    // The order counts as well; findChildren returns siblings in the order they were added to
    // their parent.
    EXPECT_EQ(headings,
              (std::vector<std::pair<QString, QString>>{{"person.badge.plus", "Vào phòng"},
                                                        {"flag.checkered", "Tạo phòng"},
                                                        {"trophy", "Bảng xếp hạng tuần"}}));
}
