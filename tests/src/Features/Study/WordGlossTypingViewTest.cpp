#include "Features/Study/WordGlossTypingView.h"

#include <QApplication>

#include "HQXThemeKit/ThemeContext.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace {

using namespace studyscreen;
using qwcore::CharCell;
using qwcore::SemanticCharState;

WordGlossInput sentence(int cursor) {
    WordGlossInput in;
    for (char c : std::string("we go home"))
        in.cells.push_back({std::string(1, c), SemanticCharState::untyped, false});
    for (int i = 0; i < cursor; ++i)
        in.cells[size_t(i)].state = SemanticCharState::typedOk;
    in.cursor = cursor;
    in.display.showText = true;
    in.glosses = {{"we", "pron", "chúng tôi", "/wiː/"},
                  {"go", "verb", "đi", "/ɡoʊ/"},
                  {"home", "adv", "về nhà", "/hoʊm/"}};
    return in;
}

// A key changes the columns in place: no word is rebuilt, and the flow wraps in a narrow view.
TEST(WordGlossTypingView, KeysUpdateTheColumnsInPlaceAndTheFlowWraps) {
    WordGlossTypingView view(36);
    view.setInput(sentence(0));
    view.resize(900, view.heightForWidth(900));
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.columns().size(), 3u);
    const std::vector<GlossColumnView *> before = view.columns();
    EXPECT_EQ(before[1]->objectName(), QStringLiteral("word-1"));

    view.setInput(sentence(2)); // the space after "we"
    EXPECT_EQ(view.columns(), before);
    EXPECT_TRUE(before[0]->column().separatorWaiting);
    EXPECT_EQ(before[0]->column().runs[0].color, Token::positive);

    // One line when wide; wrapped, and taller, when narrow.
    const int wide = view.heightForWidth(900);
    const int narrow = view.heightForWidth(before[0]->sizeHint().width() + 40);
    EXPECT_GT(narrow, wide);

    // A new stage builds the view anew.
    auto tree = sentence(3);
    tree.mastery = 4;
    view.setInput(tree);
    EXPECT_EQ(view.model().stage, GlossStage::tree);
    EXPECT_EQ(view.columns().size(), 2u); // "we" and the column being typed
}

// A new interface size lays every word out again in the room the view has, also where the view
// keeps its size: no word is left on a line the view does not show.
TEST(WordGlossTypingView, ANewInterfaceSizeLaysEveryWordOutAgain) {
    QWidget host;
    auto *context = new hqxthemekit::ThemeContext(&host);
    context->attach(&host);
    auto *view = new WordGlossTypingView(36, false, &host);
    view->setInput(sentence(3));
    view->setGeometry(0, 0, 900, view->heightForWidth(900));
    host.show();
    testsupport::settleLayouts();
    for (const double k : {1.35, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        context->setUiScale(k);
        testsupport::settleLayouts();
        ASSERT_EQ(view->columns().size(), 3u);
        for (const GlossColumnView *column : view->columns()) {
            EXPECT_EQ(column->size(), column->sizeHint());
            EXPECT_TRUE(
                QRect(QPoint(), column->parentWidget()->size()).contains(column->geometry()))
                << column->objectName().toStdString() << " outside the words' "
                << column->parentWidget()->width() << "x" << column->parentWidget()->height();
        }
        EXPECT_EQ(view->heightForWidth(900), view->columns().front()->height() + qRound(2 * 14 * k))
            << "one line of words";
    }
}

} // namespace
