// The kit's painted pieces: a wrapping text's height follows its text, font and width however
// often a layout asks, and the hub's credit history lays out and draws only what is in view.
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "HQXFeedbackKit/CreditHistoryList.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;

namespace {

TEST(FeedbackTextTest, HeightFollowsTextFontAndWidth) {
    FeedbackText text;
    QFont font = text.font();
    font.setPixelSize(14);
    text.setLook(font, Qt::black);
    const int line = QFontMetrics(font).lineSpacing();
    const QString sentence = QStringLiteral("Cho chúng tôi biết bạn thấy các bài luyện gõ thế nào");
    text.setText(sentence);
    const int natural = QFontMetrics(font).horizontalAdvance(sentence);

    // The width holds the whole sentence with two pixels to spare, so the height is exactly one
    // line spacing.
    EXPECT_EQ(text.heightForWidth(natural + 2), line);
    const int narrow = text.heightForWidth(natural / 3);
    // Breaking lines can only waste room, so a third of the natural width needs three lines or
    // more: a sentence 300 pixels long at width 100 fills at least three.
    EXPECT_GE(narrow, 3 * line);
    // Asked again at several widths, in any order, the answers stay.
    for (int w : {natural + 2, natural / 3, natural / 2, natural / 4, natural / 5, natural / 3})
        EXPECT_EQ(text.heightForWidth(w), text.shownLines(w) * line);
    EXPECT_EQ(text.heightForWidth(natural / 3), narrow);

    struct Case {
        const char *name;
        std::function<void()> change;
        int width;
        int lines;
    };
    // The changes run in order on the same text and build on each other: "no wrapping" still shows
    // the sentence that "line limit" put back. At a quarter of the natural width that sentence
    // needs four lines or more, so the 2 comes from the limit and the 1 from wrapping being off.
    const std::vector<Case> cases = {
        {"shorter text fits on one line", [&] { text.setText("Ngắn"); }, natural / 3, 1},
        {"line limit",
         [&] {
             text.setText(sentence);
             text.setLook(font, Qt::black, 2);
         },
         natural / 4, 2},
        {"no wrapping",
         [&] {
             text.setLook(font, Qt::black);
             text.setWrap(false);
         },
         natural / 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(text.shownLines(c.width), c.lines);
    }
    // What a new text of that font says, however many answers the old one kept.
    FeedbackText fresh;
    QFont big = font;
    // Twice the earlier 14 pixels, while the widths below are still measured at 14. At natural + 2
    // the sentence no longer fits on one line, so an answer kept from the small font would show up
    // as a difference.
    big.setPixelSize(28);
    fresh.setLook(big, Qt::black);
    fresh.setText(sentence);
    // Undoes the last case; otherwise this text would stay on one line while the fresh one wraps.
    text.setWrap(true);
    text.setLook(big, Qt::black);
    for (int w : {natural + 2, natural / 2, natural / 3})
        EXPECT_EQ(text.shownLines(w), fresh.shownLines(w));
}

// A sheet gives its first button focus as it opens: no ring for that; Tab shows one.
TEST(FeedbackButtonTest, TheFocusRingIsForTheKeyboard) {
    QWidget window;
    auto *first = new FeedbackButton(&window);
    auto *second = new FeedbackButton(&window);
    ButtonLook look;
    look.fill = QColor(240, 240, 240);
    look.foreground = Qt::black;
    look.radius = 6;
    look.padding = QMargins(12, 6, 12, 6);
    look.font = first->font();
    for (FeedbackButton *b : {first, second}) {
        b->setLook(look);
        b->setText(QStringLiteral("Gửi"));
        b->setFocusPolicy(Qt::StrongFocus);
    }
    first->setGeometry(0, 0, 120, 40);
    second->setGeometry(0, 50, 120, 40);
    window.resize(140, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The look without focus, which both later pictures are compared with pixel by pixel.
    const QImage plain = second->grab().toImage();
    second->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(second->grab().toImage(), plain);
    // Focus goes back to the first button so that Tab, which follows the order of creation, lands
    // on the second. This time it arrives with the Tab reason, not the other reason used above.
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_NE(second->grab().toImage(), plain);
}

TEST(CreditHistoryListTest, RowsLayOutAndOnlyThoseInViewAreDrawn) {
    CreditHistoryList list;
    CreditHistoryList::Look look;
    look.fill = QColor(250, 250, 250);
    look.source = Qt::black;
    look.credits = QColor(0, 160, 0);
    look.radius = 8;
    look.sourceFont.setPixelSize(13);
    look.creditsFont.setPixelSize(13);
    look.padding = QMargins(12, 6, 12, 6);
    look.spacing = 6;
    list.setLook(look);
    EXPECT_EQ(list.sizeHint().height(), 0);
    // A pair is the first row and the one after the last, so equal numbers mean no rows.
    EXPECT_EQ(list.rowsIn(QRect(0, 0, 400, 400)), std::make_pair(0, 0));

    std::vector<FeedbackHubViewModel::GrantRow> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({QStringLiteral("g-%1").arg(i), QStringLiteral("s-%1").arg(i),
                        QStringLiteral("+%1 credit").arg(i)});
    list.setRows(rows);
    const int h = list.rowHeight();
    // The 12 is the padding above and below the text, 6 each.
    EXPECT_EQ(h, QFontMetrics(look.sourceFont).height() + 12);
    // Spacing lies only between rows: 500 rows have 499 gaps.
    EXPECT_EQ(list.sizeHint().height(), 500 * h + 499 * 6);
    list.resize(400, list.sizeHint().height());
    EXPECT_EQ(list.rowRect(3), QRect(0, 3 * (h + 6), 400, h));

    struct Case {
        const char *name;
        QRect area;
        std::pair<int, int> rows;
    };
    const int step = h + 6;
    // One step is a row and the gap below it. The second area lies wholly in the gap under row 0
    // and still counts that row. The third starts one pixel into row 100 and its last pixel is the
    // first of row 103, so the range ends at 104. Past the end, both numbers stop at the row
    // count, 500.
    for (const Case &c : std::vector<Case>{
             {"top", QRect(0, 0, 400, step * 2), {0, 2}},
             {"within one gap", QRect(0, step - 3, 400, 2), {0, 1}},
             {"middle", QRect(0, step * 100 + 1, 400, step * 3), {100, 104}},
             {"past the end", QRect(0, step * 600, 400, 50), {500, 500}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.rowsIn(c.area), c.rows);
    }

    // Drawn into a picture: row fills where rows are, none in the gap between two rows.
    QImage image(400, step * 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The empty flags leave out the window background that render() draws by default; with it the
    // gap would not stay transparent.
    list.render(&image, QPoint(), QRegion(0, 0, 400, step * 3), QWidget::RenderFlags());
    // Two pixels down is still inside the top padding of 6, and x = 200 is far from the rounded
    // corners, so only the fill can be there.
    EXPECT_EQ(image.pixelColor(200, 2), look.fill);
    EXPECT_EQ(image.pixelColor(200, h + 3).alpha(), 0);
    EXPECT_EQ(image.pixelColor(200, step + 2), look.fill);
}

} // namespace
