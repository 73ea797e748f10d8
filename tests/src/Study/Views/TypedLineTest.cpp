/*
 * Runs the typed line widgets against scripted replies, hand-made cells and the bundled engine,
 * and checks what they show. The animation test sends inputs through a store, whose effects start
 * the shake and pop; the repaint and colour tests set cells directly and look at paint regions or
 * pixels. The lesson test closes the loop: it asks the store which input is due, sends it to the
 * pad as a key, then compares the line's cells with the store's. Painting and animation need the
 * Qt event loop, so tests process events or wait before they check.
 */
#include "Study/Views/Pad/TypedLine.h"

#include "HQXThemeKit/ThemeContext.h"
#include "Study/EngineSession.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"

#include <QApplication>
#include <QDir>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace studyviews;
using qwcore::CharCell;
using qwcore::InputEvent;
using S = qwcore::SemanticCharState;
using Cmd = qwcore::ShortcutCmd::Type;

namespace {

// Hands out `replies` in order, one for each send, whatever the input or time. Once they run out,
// a send gets a default output. The snapshot is fixed: "a" at the cursor and "b" untyped, which is
// where the text "ab" comes from.
struct FeedbackSession : study::StudySession {
    std::vector<qwcore::StepTransitionOutput> replies;
    std::size_t sent = 0;
    qwcore::StepSnapshot snapshot() override {
        qwcore::StepSnapshot snap;
        snap.typing.cells = {{"a", S::cursor, false}, {"b", S::untyped, false}};
        return snap;
    }
    qwcore::StepTransitionOutput initialOutput() override { return {}; }
    qwcore::StepTransitionOutput send(const InputEvent &, double) override {
        return sent < replies.size() ? replies[sent++] : qwcore::StepTransitionOutput{};
    }
    std::vector<std::vector<CharCell>> bilingualRows() override { return {}; }
    std::vector<qwcore::AttemptRecord> pendingAttempts(double) override { return {}; }
};

// Each call makes its own timers object, so tests share no timer state.
study::EffectRunner::Services quietRunner() {
    return {{}, {}, 150, std::make_shared<testsupport::ManualTimers>()};
}

qwcore::StudyEffect feedback(qwcore::UiFeedback kind) {
    return qwcore::StudyEffect{qwcore::StudyEffect::Feedback{kind}};
}

// Sends what a learner's keyboard sends for an engine event.
void typeInto(QWidget *pad, const InputEvent &input) {
    switch (input.type) {
    case InputEvent::Type::char_: {
        const QString text = QString::fromStdString(input.text);
        // front() needs a non-empty text, so a char_ input must carry at least one character.
        const QChar c = text.front();
        // Only an ASCII letter or a space goes through keyClick. Anything else, such as "à" (code
        // 224) or a digit, is sent as a press that carries the text itself, with no real key code.
        if (text.size() == 1 && c.unicode() < 128 && (c.isLetter() || c == u' '))
            QTest::keyClick(pad, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Press, pad, Qt::Key_unknown, text, Qt::NoModifier);
        return;
    }
    case InputEvent::Type::commit:
        QTest::keyClick(pad, Qt::Key_Return);
        return;
    case InputEvent::Type::shortcut:
        // Digit key codes are consecutive, so value 2 gives Key_2. This holds for 0 to 9 only.
        // Every other shortcut is sent as Shift+Return.
        if (input.shortcut.type == Cmd::choose)
            QTest::keyClick(pad, static_cast<Qt::Key>(Qt::Key_0 + input.shortcut.value));
        else
            QTest::keyClick(pad, Qt::Key_Return, Qt::ShiftModifier);
        return;
    // Any input type not handled above is sent as Backspace.
    default:
        QTest::keyClick(pad, Qt::Key_Backspace);
    }
}

} // namespace

TEST(TypedLine, ShakeAndPopFollowTheCountersUnlessMotionIsReduced) {
    auto session = std::make_shared<FeedbackSession>();
    qwcore::StepTransitionOutput both;
    both.effects = {feedback(qwcore::UiFeedback::shake), feedback(qwcore::UiFeedback::pop)};
    // One reply for each of the three sends below. A fourth send would get an empty output and
    // start no motion.
    session->replies = {both, both, both};
    auto store = study::StudyStore::create(session, quietRunner(), [] { return 1.0; });
    TypedLine line(store.get(), 36);
    auto *context = new hqxthemekit::ThemeContext(&line);
    context->attach(&line);
    EXPECT_EQ(line.text(), "ab");

    store->send(InputEvent::character("x"));
    EXPECT_TRUE(line.shaking());
    EXPECT_TRUE(line.popping());
    // A second pop soon after starts over.
    for (int i = 0; i < 200 && line.popElapsedMs() == 0; ++i)
        QTest::qWait(5);
    // The pop must have left 0 ms before the second send. Otherwise the check for 0 after it would
    // pass even if the pop had not started over. The loop above gives it up to 200 waits of 5 ms.
    ASSERT_GT(line.popElapsedMs(), 0);
    store->send(InputEvent::character("x"));
    EXPECT_TRUE(line.popping());
    EXPECT_EQ(line.popElapsedMs(), 0);
    // Leaves as soon as both motions end, or after about five seconds. The loop itself fails
    // nothing; the checks after it do.
    for (int i = 0; i < 500 && (line.popping() || line.shaking()); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(line.shaking());
    EXPECT_FALSE(line.popping());
    EXPECT_DOUBLE_EQ(line.popScale(), 1.0);
    EXPECT_DOUBLE_EQ(line.shakeOffset(), 0.0);

    // The desktop reduces motion: the line stays still.
    context->setReduceMotion(true);
    // The third reply still asks for both effects, so the stillness comes from the setting and not
    // from missing feedback.
    store->send(InputEvent::character("x"));
    EXPECT_FALSE(line.shaking());
    EXPECT_FALSE(line.popping());
    EXPECT_DOUBLE_EQ(line.popScale(), 1.0);
}

// With a peak of 1.05 the scale starts at 1.0, reaches the peak at 100 ms and is back at exactly
// 1.0 at 400 ms.
TEST(TypedLine, PopRisesToThePeakAndSpringsBack) {
    EXPECT_DOUBLE_EQ(popScaleAt(0, 1.05), 1.0);
    EXPECT_DOUBLE_EQ(popScaleAt(100, 1.05), 1.05);
    EXPECT_LT(popScaleAt(50, 1.05), 1.05);
    EXPECT_GT(popScaleAt(50, 1.05), 1.0);
    // Starts from the peak and samples 120, 140 and so on up to 380 ms. No sample may exceed the
    // one before it or fall below 1.0, so the way back has neither a second rise nor an
    // undershoot.
    double last = 1.05;
    for (double ms = 120; ms < 400; ms += 20) {
        SCOPED_TRACE(ms);
        const double s = popScaleAt(ms, 1.05);
        EXPECT_LE(s, last);
        EXPECT_GE(s, 1.0);
        last = s;
    }
    EXPECT_DOUBLE_EQ(popScaleAt(400, 1.05), 1.0);
}

TEST(TypedLine, EmptyCellsGiveAnEmptyLine) {
    auto session = std::make_shared<FeedbackSession>();
    auto store = study::StudyStore::create(session, quietRunner(), [] { return 1.0; });
    CellLineView line(36);
    EXPECT_EQ(line.text(), "");
    EXPECT_EQ(line.accessibleName(), "");
    // The accessible name is the cells' texts joined, whatever their states, and it follows each
    // setCells.
    line.setCells({{"h", S::typedOk, false}, {"i", S::cursor, false}});
    EXPECT_EQ(line.accessibleName(), "hi");
}

// Keeps the region of each paint event of the widget it watches.
struct PaintRegions : QObject {
    // Adds up over several paint events, so a test must clear it before it measures the next
    // change.
    QRegion painted;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        // Returning false lets the event go on to the widget, which paints as usual.
        return false;
    }
};

TEST(TypedLine, AKeyRepaintsOnlyTheCellsThatChanged) {
    CellLineView line(36);
    std::vector<CharCell> cells;
    for (char c : std::string("a cup of hot tea"))
        cells.push_back({std::string(1, c), S::untyped, false});
    cells[0].state = S::cursor;
    line.setCells(cells);
    line.resize(line.sizeHint());
    line.show();
    // Lets the first full paint happen before the spy is installed; otherwise it could count as
    // part of the key's repaint.
    QApplication::processEvents();
    PaintRegions spy;
    line.installEventFilter(&spy);

    // One key forward: the cursor moves from cell 0 to cell 1. The letters stay the same, so only
    // these two cells look different.
    cells[0].state = S::typedOk;
    cells[1].state = S::cursor;
    line.setCells(cells);
    QApplication::processEvents();
    const QRegion changed =
        line.cellRect(0).toAlignedRect().united(line.cellRect(1).toAlignedRect());
    EXPECT_TRUE(spy.painted.contains(line.cellRect(0).center().toPoint()));
    EXPECT_TRUE(spy.painted.contains(line.cellRect(1).center().toPoint()));
    // Cell 5 is the space after "cup", well away from the two changed cells.
    EXPECT_FALSE(spy.painted.contains(line.cellRect(5).center().toPoint()));
    // Three times the width of the two cells leaves slack around them but still keeps the repaint
    // local.
    EXPECT_LT(spy.painted.boundingRect().width(), 3 * changed.boundingRect().width());

    // A new text lays the line out again and repaints all of it.
    spy.painted = {};
    cells.pop_back();
    line.setCells(cells);
    QApplication::processEvents();
    EXPECT_TRUE(spy.painted.contains(line.cellRect(5).center().toPoint()));
}

// A learner types a Vietnamese and English lesson on the pad with the keys the engine asks for.
TEST(TypedLine, TypingASampleItemOnThePadChangesTheCells) {
    const auto config = qwcore::StudyConfigHandle::bundled();
    auto handle = std::make_shared<qwcore::StudySessionHandle>(
        config,
        R"({"lessonKey":"L1","skill":"vocab","items":[)"
        R"({"itemRef":"coffee-1","en":"black coffee","vi":"cà phê đen"},)"
        R"({"itemRef":"tea-1","en":"green tea","vi":"trà xanh"}]})",
        "{}", 200.0, "device-1", 7, 1000.0);
    // The store's clock reads this variable by reference, so the step of 120 in the loop header
    // moves its time on after each input.
    double now = 2000;
    auto store = study::StudyStore::create(std::make_shared<study::EngineSession>(handle),
                                           quietRunner(), [&] { return now; });
    StudyPadView pad(store.get());
    pad.resize(1200, 800);
    pad.show();

    int typedKeys = 0, cellChanges = 0, vietnamese = 0;
    std::vector<CharCell> before;
    // The limit of 600 inputs keeps a lesson that never finishes from hanging the test; the check
    // on finished() then fails instead.
    for (int i = 0; i < 600 && !store->finished(); ++i, now += 120) {
        const InputEvent input = testsupport::nextInput(store->phase(), store->typing());
        // Looked up again on each round, since the pad may swap the line between steps or show
        // none at all.
        auto *line = pad.findChild<TypedLine *>();
        if (line)
            before = line->cells();
        const bool typed = input.type == InputEvent::Type::char_;
        // Read before the key is sent, because the key may move the store on to another step.
        if (typed && store->phase().step->kind == qwcore::StepKind::typeVi)
            ++vietnamese;
        typeInto(&pad, input);
        // Counts a key only if the same line is still there after it. A key that ends a step may
        // replace the line, and the old pointer must not be used then. It is only compared here,
        // and dereferenced once the pad has been found to hold it still.
        if (typed && line && pad.findChild<TypedLine *>() == line) {
            ++typedKeys;
            // The line shows exactly what the store mirrors, and the key changed it.
            EXPECT_EQ(line->cells(), store->typing().cells);
            cellChanges += line->cells() != before ? 1 : 0;
        }
    }
    EXPECT_TRUE(store->finished());
    // Without a minimum, the equality of the two counts below would also hold at 0 and 0.
    EXPECT_GT(typedKeys, 10);
    EXPECT_GT(vietnamese, 0);
    EXPECT_EQ(cellChanges, typedKeys);
}

namespace {

// "the early bird" part-way through, the "r" at the cursor in `state`.
std::vector<CharCell> earlyBird(S atR) {
    std::vector<CharCell> cells;
    const std::string text = "the early bird";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Indexes 0 to 3 ("the ") are typed right, 4 and 5 ("ea") are corrected, 6 is the "r" in
        // the given state, and 7 to 13 ("ly bird") are untyped.
        S state = i < 4 ? S::typedOk : i < 6 ? S::typedFixed : i == 6 ? atR : S::untyped;
        cells.push_back({std::string(1, text[i]), state, false});
    }
    return cells;
}

} // namespace

TEST(TypedLine, AWrongKeyStandsOutOnItsCell) {
    // When set, each theme's picture is also saved there. The checks run either way.
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget page;
        auto *context = new hqxthemekit::ThemeContext(&page);
        const auto theme =
            hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, std::nullopt);
        context->setTheme(theme);
        context->attach(&page);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, theme.color.bgColor());
        page.setPalette(palette);
        // The page must paint its own background, since the expected blend below takes the theme's
        // background as the colour underneath.
        page.setAutoFillBackground(true);
        auto *wrong = new CellLineView(36, &page);
        auto *cursor = new CellLineView(36, &page);
        wrong->setCells(earlyBird(S::wrong));
        cursor->setCells(earlyBird(S::cursor));
        wrong->setGeometry(QRect(QPoint(0, 0), wrong->sizeHint()));
        cursor->setGeometry(QRect(QPoint(0, wrong->height() + 10), cursor->sizeHint()));
        page.resize(wrong->width(), 2 * wrong->height() + 10);
        const QImage shot = page.grab().toImage();
        if (!out.isEmpty())
            shot.save(QDir(out).filePath(dark ? "typed-line-wrong-dark.png"
                                              : "typed-line-wrong-light.png"));
        // Above the glyph, inside the cell's rounded fill.
        const auto fillPoint = [](const QRectF &cell) {
            return QPoint(qRound(cell.center().x()), qRound(cell.top()) + 2);
        };
        // This line sits at the page's origin, so its coordinates are the page's too. The cursor
        // line lies lower and needs mapTo.
        const QPoint wrongAt = fillPoint(wrong->cellRect(6));
        const QPoint cursorAt = cursor->mapTo(&page, fillPoint(cursor->cellRect(6)));
        // The wrong cell is tinted with the danger colour at 0.18: drawn over the page, it shows
        // that blend.
        const QColor bg = theme.color.bgColor();
        const QColor danger = theme.color.dangerColor();
        // For example, 200 over 100 gives 0.18 * 200 + 0.82 * 100 = 118. The tolerance of 2 below
        // allows for rounding to whole colour values.
        const auto blend = [&](int over, int under) { return 0.18 * over + (1 - 0.18) * under; };
        const QColor wrongFill = shot.pixelColor(wrongAt);
        SCOPED_TRACE(wrongFill.name().toStdString());
        EXPECT_NEAR(wrongFill.red(), blend(danger.red(), bg.red()), 2);
        EXPECT_NEAR(wrongFill.green(), blend(danger.green(), bg.green()), 2);
        EXPECT_NEAR(wrongFill.blue(), blend(danger.blue(), bg.blue()), 2);
        EXPECT_NE(wrongFill, shot.pixelColor(cursorAt));
    }
}
