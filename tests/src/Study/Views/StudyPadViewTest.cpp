/*
 * Runs the pad's widgets against a scripted session and checks both directions: which events reach
 * the session from keys and clicks, and what the widgets show after a reply. A test opens the
 * fixture on a phase first, because the pad is built on the store that this creates, and then
 * moves on by queueing a reply and sending an event through the store. The last tests use the
 * keyboard widget alone and compare its lit cap and its painted pixels. Several tests wait for a
 * real window to become active or exposed.
 */
#include "Study/Views/Pad/StudyPadView.h"

#include "Study/Views/Pad/BilingualRows.h"
#include "Study/Views/Pad/StudyCards.h"
#include "Study/Views/Pad/StudyFooter.h"
#include "Study/Views/Pad/TypedLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "HQXThemeKit/ThemeContext.h"
#include "PhaseFixture.h"
#include "support/ManualTimers.h"

using namespace studyviews;
using qwcore::CharCell;
using qwcore::InputEvent;
using qwcore::StepKind;
using qwcore::StepTransitionOutput;
using Cmd = qwcore::ShortcutCmd::Type;
using S = qwcore::SemanticCharState;

namespace {

// A session that answers each event with the next scripted output and keeps the events.
struct ScriptedSession : study::StudySession {
    qwcore::StepSnapshot snap;
    // Matched to events by position: entry i answers events[i]. Changing the length of one list
    // without regard to the other makes a reply arrive at the wrong event.
    std::vector<StepTransitionOutput> replies;
    std::vector<InputEvent> events;
    std::vector<std::vector<CharCell>> rows;
    qwcore::StepSnapshot snapshot() override { return snap; }
    StepTransitionOutput initialOutput() override { return {}; }
    StepTransitionOutput send(const InputEvent &event, double) override {
        events.push_back(event);
        // The event has already been stored, so the first one sees a size of 1 and takes
        // replies[0]. Once the script runs out, the answer is an empty output.
        return events.size() <= replies.size() ? replies[events.size() - 1]
                                               : StepTransitionOutput{};
    }
    // Gives the rows set by the test whatever has been sent.
    std::vector<std::vector<CharCell>> bilingualRows() override { return rows; }
    std::vector<qwcore::AttemptRecord> pendingAttempts(double) override { return {}; }
};

// Returns the bare event, so that it can be both sent and compared with a recorded one.
InputEvent command(Cmd type, int value = 0) {
    return InputEvent::command({type, static_cast<std::uint8_t>(value)});
}

// Takes at most 5 options, the length of the two arrays. Ids start at 1, so the option at index 0
// has id 1. No choice and no verdict are set.
qwcore::QuizView quizOf(int options) {
    qwcore::QuizView quiz;
    quiz.prompt = "Chọn nghĩa đúng: quả táo";
    const char *en[] = {"apple", "pear", "plum", "grape", "lemon"};
    const char *vi[] = {"táo", "lê", "mận", "nho", "chanh"};
    for (int i = 0; i < options; ++i)
        quiz.options.push_back({static_cast<std::uint32_t>(i + 1), en[i], vi[i], {}, {}});
    return quiz;
}

// Members outlive the locals of a test, so a pad or window made in a test body is destroyed before
// the store it points to.
struct PadFixture : ::testing::Test {
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    std::shared_ptr<study::StudyStore> store;

    // The snapshot is filled in before the store is created over the session. A second call
    // replaces the store, so a pad built on the earlier one must be gone by then.
    void open(qwcore::PhaseState phase, std::vector<CharCell> cells = {}) {
        session->snap.phase = std::move(phase);
        session->snap.typing.cells = std::move(cells);
        store = study::StudyStore::create(
            session, {{}, {}, 150, std::make_shared<testsupport::ManualTimers>()},
            [] { return 1.0; });
    }
    // Makes the store mirror a new phase (through one scripted reply to a Tab).
    void moveTo(qwcore::PhaseState phase) {
        StepTransitionOutput out;
        out.phase = std::move(phase);
        // Pads the script with empty replies, or cuts unused ones, so that the new reply answers
        // the very next event: after 3 events the list is cut or grown to 3, and the fourth event
        // reads replies[3].
        session->replies.resize(session->events.size());
        session->replies.push_back(out);
        // This event is recorded as well, so the event count rises by one with each move. Counts
        // to compare with must be taken after it.
        store->send(command(Cmd::listen));
    }
    // Delivers the key directly and at once, with no need for focus or an active window, and
    // bypasses shortcuts. The result tells whether the key was accepted or left for others.
    bool press(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &event);
        return event.isAccepted();
    }
};

} // namespace

TEST_F(PadFixture, StyleDecidesFooterAndKeyboard) {
    open(phaseOf(StepKind::typeEn));
    StudyPadView full(store.get());
    EXPECT_NE(full.footer(), nullptr);
    EXPECT_NE(full.divider(), nullptr);
    EXPECT_NE(full.keyboard(), nullptr);

    StudyPadStyle bare;
    bare.showFooter = false;
    bare.showKeyboard = false;
    StudyPadView pad(store.get(), bare);
    EXPECT_EQ(pad.footer(), nullptr);
    EXPECT_EQ(pad.divider(), nullptr);
    EXPECT_EQ(pad.keyboard(), nullptr);
    // Searching the children shows that a bare pad doesn't build these widgets at all, rather than
    // building and hiding them.
    EXPECT_EQ(pad.findChild<StudyFooter *>(), nullptr);
    EXPECT_EQ(pad.findChild<KeyboardView *>(), nullptr);
}

// Without an exit action, Escape goes to the session as a command. With one, the action runs
// instead and the event count stays at 1. The key counts as handled both times.
TEST_F(PadFixture, EscapeRunsTheExitActionInsteadOfSending) {
    open(phaseOf(StepKind::typeEn));
    StudyPadView pad(store.get());
    EXPECT_TRUE(press(&pad, Qt::Key_Escape, Qt::NoModifier, "\x1b"));
    ASSERT_EQ(session->events.size(), 1u);
    EXPECT_EQ(session->events[0], command(Cmd::exit));

    int exits = 0;
    pad.setExitAction([&] { ++exits; });
    EXPECT_TRUE(press(&pad, Qt::Key_Escape, Qt::NoModifier, "\x1b"));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(session->events.size(), 1u);
}

TEST_F(PadFixture, UnmappedKeysGoOnToTheWindow) {
    open(phaseOf(StepKind::typeEn));
    StudyPadView pad(store.get());
    EXPECT_FALSE(press(&pad, Qt::Key_A, Qt::ControlModifier, "\x01"));
    // Qt sends this event before it tries shortcuts; accepting it makes the key arrive as an
    // ordinary press. A key with no study meaning must leave it ignored, or the window's Ctrl+A
    // would stop working.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_A, Qt::ControlModifier, "\x01");
    // Starting from ignored means that an accepted state afterwards can come only from a receiver.
    override.ignore();
    QApplication::sendEvent(&pad, &override);
    EXPECT_FALSE(override.isAccepted());
    EXPECT_TRUE(session->events.empty());

    // A study key is claimed ahead of the window's shortcuts.
    QKeyEvent claimed(QEvent::ShortcutOverride, Qt::Key_2, Qt::ControlModifier, "");
    claimed.ignore();
    QApplication::sendEvent(&pad, &claimed);
    EXPECT_TRUE(claimed.isAccepted());
    EXPECT_TRUE(press(&pad, Qt::Key_2, Qt::ControlModifier, ""));
    // One event after both steps: claiming the key sends nothing, and the press that follows does.
    ASSERT_EQ(session->events.size(), 1u);
    EXPECT_EQ(session->events[0], command(Cmd::hint, 2));
}

TEST_F(PadFixture, WindowShortcutDoesNotStealAStudyKey) {
    open(phaseOf(StepKind::typeEn));
    QWidget window;
    // The window owns the pad and deletes it at the end of the test, while the store still exists.
    auto *pad = new StudyPadView(store.get(), {}, {}, &window);
    int fired = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    window.show();
    window.activateWindow();
    // A shortcut on a window fires while that window is active, so without this wait a count of
    // zero would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pad->setFocus();
    // Unlike press, this goes through Qt's shortcut handling, so the window's Ctrl+1 has a real
    // chance to take the key.
    QTest::keyClick(pad, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
    ASSERT_EQ(session->events.size(), 1u);
    EXPECT_EQ(session->events[0], command(Cmd::hint, 1));
}

TEST_F(PadFixture, BadgeAndContentFollowThePhase) {
    auto noStep = phaseOf(std::nullopt);
    noStep.inWrongClear = true;
    open(noStep);
    StudyPadView pad(store.get());
    // The same body is kept through all the moves below; its badge and content change inside it.
    StepBody *body = pad.body();
    EXPECT_EQ(body->badgeText(), "Ôn lại cụm vừa sai");
    EXPECT_EQ(body->content(), nullptr);

    auto retype = phaseOf(StepKind::typeEn);
    retype.step->inserted = true;
    retype.inWrongClear = true;
    moveTo(retype);
    EXPECT_EQ(body->badgeText(), "Gõ lại đáp án đúng một lần");
    // The typing, listening and bilingual widgets sit inside the content, hence the search among
    // its children. The quiz and self-rating cards are the content itself, hence the casts below.
    EXPECT_NE(body->content()->findChild<TypedLine *>(), nullptr);

    moveTo(phaseOf(StepKind::quiz));
    EXPECT_EQ(body->badgeText(), "");
    // The step is a quiz but the phase carries no quiz data yet: the kind is already updated, and
    // there is nothing to build a card from.
    EXPECT_EQ(body->shownKind(), StepKind::quiz);
    EXPECT_EQ(body->content(), nullptr);

    auto withQuiz = phaseOf(StepKind::quiz);
    withQuiz.quiz = quizOf(4);
    moveTo(withQuiz);
    EXPECT_NE(qobject_cast<QuizCard *>(body->content()), nullptr);

    moveTo(phaseOf(StepKind::listen));
    EXPECT_NE(body->content()->findChild<PrimaryButton *>(), nullptr);
    moveTo(phaseOf(StepKind::typeBilingual));
    EXPECT_NE(body->content()->findChild<BilingualRows *>(), nullptr);
    auto rate = phaseOf(StepKind::selfRate);
    rate.en = "a cup of tea";
    moveTo(rate);
    EXPECT_NE(qobject_cast<SelfRateCard *>(body->content()), nullptr);
}

// The IPA and the meaning are in the phase from the start but stay blank until the display asks
// for them.
TEST_F(PadFixture, TypingLinesShowIpaAndPrompt) {
    auto en = phaseOf(StepKind::typeEn);
    en.ipa = "/ti:/";
    en.vi = "trà";
    open(en);
    StudyPadView pad(store.get());
    EXPECT_EQ(pad.body()->ipaText(), "");
    EXPECT_EQ(pad.body()->promptText(), "");

    qwcore::DisplayState hint2;
    hint2.hint = 2;
    hint2.showMeaning = true;
    StepTransitionOutput out;
    out.display = hint2;
    // No event has been sent yet, so this reply, which holds a display and no phase, answers the
    // first one.
    session->replies = {out};
    store->send(command(Cmd::hint, 2));
    EXPECT_EQ(pad.body()->ipaText(), "/ti:/");
    EXPECT_EQ(pad.body()->promptText(), "trà");

    // On a Vietnamese step the English becomes the prompt, and the IPA stays blank although the
    // phase has one.
    auto vi = phaseOf(StepKind::typeVi);
    vi.en = "tea";
    vi.ipa = "ti:";
    moveTo(vi);
    EXPECT_EQ(pad.body()->ipaText(), "");
    EXPECT_EQ(pad.body()->promptText(), "tea");
}

TEST_F(PadFixture, FocusComesBackUnlessTheTargetIsNone) {
    open(phaseOf(StepKind::typeEn));
    QWidget window;
    auto *pad = new StudyPadView(store.get(), {}, {}, &window);
    auto *other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(pad->hasFocus());
    // With input methods off, the pad gets plain key presses instead of text composed by an input
    // method.
    EXPECT_FALSE(pad->testAttribute(Qt::WA_InputMethodEnabled));

    // Queues a reply that holds nothing but a focus effect, lined up with the next event in the
    // same way as in moveTo, and sends an event to trigger it.
    auto focus = [&](qwcore::FocusTarget target) {
        StepTransitionOutput out;
        out.effects = {qwcore::StudyEffect{qwcore::StudyEffect::Focus{target}}};
        session->replies.resize(session->events.size());
        session->replies.push_back(out);
        store->send(command(Cmd::listen));
    };
    // Focus is moved away first, so finding it on the pad afterwards proves that the effect
    // brought it back.
    other->setFocus();
    focus(qwcore::FocusTarget::quizOptions);
    EXPECT_TRUE(pad->hasFocus());
    other->setFocus();
    // With the target none, focus stays where the user put it.
    focus(qwcore::FocusTarget::none);
    EXPECT_TRUE(other->hasFocus());
}

// As the engine sends an unanswered quiz: meanings only, the English once answered.
TEST_F(PadFixture, QuizOptionsShowTheMeaningUntilTheEnglishIsKnown) {
    auto phase = phaseOf(StepKind::quiz);
    phase.quiz = quizOf(2);
    for (auto &o : phase.quiz->options)
        o.en.clear();
    open(phase);
    StudyPadView pad(store.get());
    pad.resize(900, 700);
    pad.show();
    auto *card = qobject_cast<QuizCard *>(pad.body()->content());
    ASSERT_NE(card, nullptr);
    // With no English to show, the option's main text is the meaning itself, so no separate
    // meaning appears beside it.
    EXPECT_EQ(card->option(0)->text(), QStringLiteral("táo"));
    EXPECT_FALSE(card->option(0)->meaningShown());

    auto answered = quizOf(2);
    answered.chosen = 1;
    phase.quiz = answered;
    moveTo(phase);
    // The card pointer from before the answer is still in use: the card takes new data in place,
    // and replacing it would leave this pointer dangling.
    EXPECT_EQ(card->option(1)->text(), QStringLiteral("pear"));
    EXPECT_TRUE(card->option(1)->meaningShown());
}

// The quiz card stands in the middle of a wide pad, 820 points at most, and of a narrow one.
TEST_F(PadFixture, TheQuizCardIsCentred) {
    auto phase = phaseOf(StepKind::quiz);
    phase.quiz = quizOf(4);
    open(phase);
    StudyPadView pad(store.get());
    pad.show();
    // One width leaves room to spare around the limit of 820, the other is below it.
    for (const int width : {1400, 700}) {
        SCOPED_TRACE(width);
        pad.resize(width, 700);
        // Layouts are applied through posted events, so the geometry is read after these have run.
        QCoreApplication::processEvents();
        auto *card = qobject_cast<QuizCard *>(pad.body()->content());
        ASSERT_NE(card, nullptr);
        const QRect body = pad.body()->rect();
        const QRect placed = card->geometry();
        EXPECT_LE(placed.width(), 820);
        // An odd amount of spare width can't be split evenly, hence the tolerance of 1: 181 spare
        // pixels give margins of 90 and 91.
        EXPECT_NEAR(placed.left() - body.left(), body.right() - placed.right(), 1);
        // The full 820 can be expected only when the pad is wider than that; 900 merely separates
        // the two widths of the loop.
        if (width > 900) {
            EXPECT_EQ(placed.width(), 820) << "as wide as it may be";
        }
    }
}

TEST_F(PadFixture, QuizCardSendsChoicesAndShowsTheAnswer) {
    auto phase = phaseOf(StepKind::quiz);
    phase.quiz = quizOf(3);
    open(phase);
    StudyPadView pad(store.get());
    pad.resize(900, 700);
    pad.show();
    auto *card = qobject_cast<QuizCard *>(pad.body()->content());
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->optionCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(card->option(i)->outline(), (QuizOutline{OutlineColor::border, 1.2}));
        EXPECT_FALSE(card->option(i)->meaningShown());
    }
    EXPECT_FALSE(card->resultShown());
    // Three options: the last row holds one option in the first column.
    EXPECT_EQ(card->cellOf(2), std::make_pair(1, 0));

    // The option at index 1 has id 2, and the id is what the command carries.
    QTest::mouseClick(card->option(1), Qt::LeftButton);
    ASSERT_EQ(session->events.size(), 1u);
    EXPECT_EQ(session->events[0], command(Cmd::choose, 2));
    // Space does nothing before an answer.
    EXPECT_FALSE(press(&pad, Qt::Key_Space, Qt::NoModifier, " "));

    // Answers the quiz wrongly: 2 is chosen and 1 is right. Index 0 then turns positive, index 1
    // turns to danger, and index 2 keeps its border.
    auto answered = phase;
    answered.quiz->chosen = 2;
    for (auto &o : answered.quiz->options)
        o.isCorrect = o.id == 1;
    moveTo(answered);
    // The answer updates the existing card. The checks below go on using the pointer taken before
    // it.
    EXPECT_EQ(card, pad.body()->content());
    EXPECT_EQ(card->option(0)->outline(), (QuizOutline{OutlineColor::positive, 2.0}));
    EXPECT_EQ(card->option(1)->outline(), (QuizOutline{OutlineColor::danger, 2.0}));
    EXPECT_EQ(card->option(2)->outline(), (QuizOutline{OutlineColor::border, 1.2}));
    // After the answer the meaning appears even on an option that was neither chosen nor right.
    EXPECT_TRUE(card->option(2)->meaningShown());
    EXPECT_TRUE(card->resultShown());
    EXPECT_EQ(card->resultText(), "Chưa đúng · Gõ lại đáp án đúng một lần");

    // Counted after the move, which recorded an event of its own. A click on an option of an
    // answered quiz must add nothing to it.
    const auto before = session->events.size();
    QTest::mouseClick(card->option(0), Qt::LeftButton);
    EXPECT_EQ(session->events.size(), before);
    QTest::mouseClick(card->continueButton(), Qt::LeftButton);
    ASSERT_EQ(session->events.size(), before + 1);
    // The continue button sends the default event, the commit, which is also what Space sends once
    // the quiz is answered.
    EXPECT_EQ(session->events.back(), InputEvent{});
    EXPECT_TRUE(press(&pad, Qt::Key_Space, Qt::NoModifier, " "));
    EXPECT_EQ(session->events.back(), InputEvent{});

    // Changing the choice to 1 replaces the result text and takes the danger outline off option 2.
    auto right = answered;
    right.quiz->chosen = 1;
    moveTo(right);
    EXPECT_EQ(card->resultText(), "Chính xác!");
    EXPECT_EQ(card->option(1)->outline(), (QuizOutline{OutlineColor::border, 1.2}));
}

TEST_F(PadFixture, SelfRateButtonsSendTheSameEventsAsTheDigits) {
    auto phase = phaseOf(StepKind::selfRate);
    phase.en = "a cup of tea";
    open(phase);
    StudyPadView pad(store.get());
    pad.resize(900, 700);
    pad.show();
    auto *card = qobject_cast<SelfRateCard *>(pad.body()->content());
    ASSERT_NE(card, nullptr);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        QTest::mouseClick(card->ratingButton(n), Qt::LeftButton);
        // Stops here if no event has arrived, since back() on an empty list is undefined.
        ASSERT_FALSE(session->events.empty());
        const InputEvent clicked = session->events.back();
        EXPECT_EQ(clicked, command(Cmd::choose, n));
        // Qt's digit key codes are consecutive, so for n = 3 this is Key_3 with the text "3".
        press(&pad, Qt::Key_0 + n, Qt::NoModifier, QString::number(n));
        EXPECT_EQ(session->events.back(), clicked);
    }
}

TEST_F(PadFixture, FooterAndKeyboardFollowTheStep) {
    auto typing = phaseOf(StepKind::typeEn);
    open(typing, {{"t", S::cursor, false}, {"o", S::untyped, false}});
    // A cap lights up when the display allows it and the typing data names a key, so this reply
    // carries both.
    StepTransitionOutput withHighlight;
    qwcore::DisplayState display;
    display.highlightNextKey = true;
    withHighlight.display = display;
    qwcore::TypingDelta delta;
    delta.cells = {{"t", S::cursor, false}};
    // Upper case on purpose: the cap that lights up is the lower-case "t".
    delta.nextKey = "T";
    withHighlight.typing = delta;
    session->replies = {withHighlight};
    StudyPadView pad(store.get());
    auto *keyboard = qobject_cast<KeyboardView *>(pad.keyboard());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->highlighted(), std::nullopt);
    store->send(command(Cmd::listen));
    // The highlight is an index into caps(), and it has to be present before it is dereferenced
    // below.
    ASSERT_TRUE(keyboard->highlighted());
    EXPECT_EQ(keyboard->caps()[*keyboard->highlighted()].ch, "t");
    EXPECT_EQ(pad.footer()->hint().toStdString(), "Tab nghe · ⇧Enter bỏ qua · Ctrl+0–3 đổi gợi ý · "
                                                  "Alt+1–5 sửa mức thuộc · F6 tới nút · Esc thoát");

    auto quiz = phaseOf(StepKind::quiz);
    quiz.quiz = quizOf(2);
    // The reply changes the phase and nothing else, yet the highlight goes out, because a quiz is
    // no typing step.
    moveTo(quiz);
    EXPECT_EQ(keyboard->highlighted(), std::nullopt);
    EXPECT_EQ(pad.footer()->hint().toStdString(),
              "1–4 chọn · Tab nghe · ⇧Enter bỏ qua · F6 tới nút · Esc thoát");
}

// The pad measures its keyboard whenever a step or its lines change, without redrawing it: at
// every size a key repaints only the caps it lights and puts out.
TEST_F(PadFixture, AKeyRepaintsOnlyTheCapsItChangesAtEverySize) {
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // Both scales share the fixture's session. Events and replies are cleared together because
        // they are matched by position.
        session->events.clear();
        session->replies.clear();
        open(phaseOf(StepKind::typeEn), {{"t", S::cursor, false}, {"o", S::untyped, false}});
        // Local to the round, so the window and its pad are gone before the next round opens a new
        // store.
        QWidget window;
        auto *context = new hqxthemekit::ThemeContext(&window);
        context->attach(&window);
        // The scale is set before the pad joins the window, so no change of scale falls into the
        // measured part.
        context->setUiScale(scale);
        auto *column = new QVBoxLayout(&window);
        auto *pad = new StudyPadView(store.get());
        // Adding the pad to the layout makes the window its parent and owner.
        column->addWidget(pad);
        window.resize(2560, 1440);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWidget *keyboard = pad->keyboard();
        ASSERT_NE(keyboard, nullptr);
        // Collects the region of each paint event sent to the keyboard. Returning false lets the
        // event go on, so the keyboard still paints.
        struct Spy : QObject {
            QRegion painted;
            bool eventFilter(QObject *, QEvent *event) override {
                if (event->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent *>(event)->region();
                return false;
            }
        } spy;
        keyboard->installEventFilter(&spy);
        // Handling events can post new ones, such as a layout request followed by an update, so
        // several rounds are run.
        const auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
        };
        int step = 0;
        for (const char *next : {"t", "o", "x"}) {
            SCOPED_TRACE(next);
            // A key whose reply changes the display, as a new line does: the pad fits again.
            StepTransitionOutput out;
            qwcore::DisplayState display;
            // A new key each time, "line-0" to "line-2", makes every reply a changed display even
            // where the rest of it is equal.
            display.phaseKey = "line-" + std::to_string(step++);
            display.highlightNextKey = true;
            out.display = display;
            qwcore::TypingDelta delta;
            delta.cells = {{"t", S::cursor, false}, {"o", S::untyped, false}};
            delta.nextKey = next;
            out.typing = delta;
            session->replies.resize(session->events.size());
            session->replies.push_back(out);
            // Painting left over from showing the window or from the previous key is finished
            // first, and the record is then emptied, so that only this key's painting is counted.
            settle();
            spy.painted = QRegion();
            store->send(command(Cmd::listen));
            settle();
            const QRect whole = keyboard->rect();
            int area = 0;
            // The rectangles of a QRegion don't overlap, so their areas add up to exactly the
            // painted area.
            for (const QRect &r : spy.painted)
                area += r.width() * r.height();
            // A full redraw would paint the whole area and fail. A quarter leaves ample room for
            // the cap that lights up and the one that goes out, among 27.
            EXPECT_LT(area, whole.width() * whole.height() / 4)
                << "painted " << spy.painted.boundingRect().width() << "x"
                << spy.painted.boundingRect().height() << " of " << whole.width() << "x"
                << whole.height();
        }
    }
}

TEST_F(PadFixture, BilingualRowsFollowTheStore) {
    // With no rows from the session, the bilingual step still builds its widget, and that widget
    // is empty.
    session->rows = {};
    open(phaseOf(StepKind::typeBilingual));
    StudyPadView pad(store.get());
    auto *rows = pad.body()->content()->findChild<BilingualRows *>();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST(KeyboardView, HighlightsOneCapOrNone) {
    KeyboardView keyboard;
    keyboard.resize(keyboard.sizeHint());
    struct Case {
        const char *name;
        std::optional<std::string> next;
        std::optional<std::string> lit;
    };
    // A key is reduced to its base letter before a cap is looked up, so "ư" lights "u", and "dd"
    // lights "d". Keys without a cap, such as "7", light nothing.
    const Case cases[] = {
        {"no key", std::nullopt, std::nullopt},
        {"a letter", "a", "a"},
        {"space", " ", " "},
        {"a digit", "7", std::nullopt},
        {"a Vietnamese letter", "ư", "u"},
        {"a curly apostrophe", "’", std::nullopt},
        {"two characters", "dd", "d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        keyboard.setNextKey(c.next);
        const auto lit = keyboard.highlighted();
        EXPECT_EQ(lit.has_value(), c.lit.has_value());
        if (lit && c.lit) {
            EXPECT_EQ(keyboard.caps()[*lit].ch, *c.lit);
        }
    }
    // The space bar is the last cap and the wide one; with the 26 letters it makes 27.
    EXPECT_EQ(keyboard.caps().back().label, "space");
    EXPECT_TRUE(keyboard.caps().back().wide);
    EXPECT_EQ(keyboard.caps().size(), 27u);
}

// A keyboard on a plain window, as its window shows it.
struct ShownKeyboard {
    // Declared before the keyboard, whose initialiser takes its address. The window is the
    // keyboard's parent and deletes it.
    QWidget window;
    KeyboardView *keyboard = new KeyboardView(KeyboardView::letterRows(), &window);

    explicit ShownKeyboard(std::optional<std::string> next,
                           std::optional<hqxthemekit::AppThemeDefinition> theme = std::nullopt) {
        // Gives both windows of a comparison the same filled background around and between the
        // caps.
        window.setAutoFillBackground(true);
        keyboard->setOverrideTheme(theme);
        keyboard->setNextKey(next);
        // Window size and keyboard position are fixed, so that pictures of two instances can be
        // compared pixel by pixel.
        window.resize(700, 300);
        keyboard->setGeometry(QRect(QPoint(10, 10), keyboard->sizeHint()));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The window's backing store: what has been painted into it so far.
    QImage picture() {
        // Pending repaints are delivered first; otherwise the picture could still show the state
        // before the last change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return window.screen()->grabWindow(window.winId()).toImage();
    }
};

// The keyboard keeps a picture of its plain caps and repaints only the caps that change: after
// any change it must show what a keyboard made afresh in that state shows.
TEST(KeyboardView, RepaintsAsAFreshKeyboardAfterEachChange) {
    const auto dark =
        hqxthemekit::AppThemeDefinition::classicFallback().resolved(true, std::nullopt);
    // This one keyboard goes through all the changes, and after each it is compared with a new one
    // built directly in the same state. A cap left lit or a stale picture shows up as a
    // difference.
    ShownKeyboard kept("q");
    const QImage first = kept.picture();
    ASSERT_FALSE(first.isNull());
    for (const char *next : {"p", "a", "m", " "}) {
        SCOPED_TRACE(next);
        kept.keyboard->setNextKey(std::string(next));
        // The fresh keyboard is a temporary: it is shown, captured and destroyed within this
        // statement.
        EXPECT_EQ(kept.picture(), ShownKeyboard(std::string(next)).picture());
    }
    kept.keyboard->setOverrideTheme(dark);
    // The space bar was the last key lit in the loop, so the fresh keyboard starts with it too.
    EXPECT_EQ(kept.picture(), ShownKeyboard(" ", dark).picture());
    kept.keyboard->setNextKey(std::nullopt);
    EXPECT_EQ(kept.picture(), ShownKeyboard(std::nullopt, dark).picture());

    // Wider: the rows are centred again.
    kept.keyboard->resize(kept.keyboard->width() + 60, kept.keyboard->height());
    ShownKeyboard wide("k", dark);
    // The fresh one gets its key before the resize and the kept one after it; the order must make
    // no difference to the picture.
    wide.keyboard->resize(kept.keyboard->size());
    kept.keyboard->setNextKey(std::string("k"));
    EXPECT_EQ(kept.picture(), wide.picture());
    // Guards the comparisons above: if each capture gave the same image whatever was painted, they
    // would all pass.
    EXPECT_NE(kept.picture(), first);
}
