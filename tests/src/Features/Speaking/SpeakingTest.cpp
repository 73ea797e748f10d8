// The speaking screen over the real coordinator and the sample units, with a scripted recogniser:
// the key map with held and auto-repeated Space, grading, moving on, leaving and closing.
#include "Features/Speaking/SpeakingView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/BigButton.h"
#include "Features/Speaking/SegmentCard.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "support/EventLoop.h"
#include "support/WholeOnScreen.h"

namespace {

using apptypes::Skill;
using kqspeaking::SpeechGrader::Heard;
using speaking::HeardWords;
using speaking::KeyPhase;
using speaking::SegmentCard;
using speaking::SpeakingModel;
using speaking::SpeakingView;

// SetUp opens this unit in the coordinator and openView hands it to the view, so both work on the
// same segments. The tests count on three or more of them: one moves past two and still needs a
// current segment to leave from.
constexpr const char *kUnit = "U03-v-u1";

// The recogniser as a test scripts it: stop answers when the test says so.
struct ScriptedInput : speaking::SpeechInput {
    // Handed out at each authorize call, so a test can change it between two presses of Space to
    // play a speech model or microphone turning up later.
    speaking::SpeechReadiness readiness = speaking::SpeechReadiness::ready;
    bool startFails = false;
    int starts = 0;
    // Holds the model's callback from stop until the test answers. While it waits here the model
    // stays in its grading state, which is how the tests look at that state or leave in the middle
    // of it.
    std::function<void(HeardWords)> pendingStop;
    // The view's own handler for microphone levels. A test calls it directly to move the bars, as
    // no sound is recorded.
    std::function<void(double)> levels;

    speaking::SpeechReadiness authorize() override { return readiness; }
    foundation::Result<void> start(const std::string &) override {
        // Counted before the failure check, so `starts` is the number of attempts, failed ones
        // included.
        ++starts;
        if (startFails)
            return tl::unexpected(
                foundation::Error{foundation::ErrorKind::Io, "microphone busy", {}});
        return {};
    }
    // Calls nothing back. A second stop before an answer would replace the first callback, so a
    // test that needs an old one has to move it out first.
    void stop(std::function<void(HeardWords)> done) override { pendingStop = std::move(done); }
    void setLevelHandler(std::function<void(double)> handler) override {
        levels = std::move(handler);
    }
    // Answers the last stop with `words`.
    void answer(HeardWords words) {
        // The callback is moved out and the field cleared before the call, so a stop made from
        // inside the callback is kept rather than wiped afterwards. The explicit nullptr is needed
        // because a moved-from std::function has an unspecified value. Without a pending stop the
        // words are dropped.
        auto done = std::move(pendingStop);
        pendingStop = nullptr;
        if (done)
            done(std::move(words));
    }
};

// The words of `text` as read at a steady 120 words a minute.
HeardWords readAloud(const std::string &text) {
    HeardWords words;
    double at = 0;
    for (const QString &w : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts)) {
        // A word starts every 0.5 s and lasts 0.4 s, and 60 / 0.5 gives the 120 words a minute.
        // Four words start at 0, 0.5, 1.0 and 1.5 and the last ends at 1.9. Text without words
        // gives an empty reading.
        words.push_back(Heard{w.toStdString(), at, 0.4});
        at += 0.5;
    }
    return words;
}

// GoogleTest builds a new fixture for each test, so each gets its own folder, settings and save.
// Members are destroyed in reverse order: the coordinator goes before the settings it was given as
// a plain pointer, and both go before the folder is deleted.
struct SpeakingTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<app::AppCoordinator> app;
    // Not owned: it points into the recogniser that the current view took over. openView repoints
    // it, and it dangles once the view is destroyed.
    ScriptedInput *input = nullptr;
    std::unique_ptr<SpeakingView> view;

    // The order matters: the settings must exist before the coordinator takes their pointer, and
    // the coordinator must be on the speaking screen before a view is built on it. A failed ASSERT
    // here makes GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        QDir().mkpath(dir.filePath("data"));
        app = openCoordinator();
        app->open(kUnit, Skill::speaking);
        ASSERT_EQ(app->screen().kind, app::Screen::Kind::speaking);
        openView();
        ASSERT_GE(model().segs().size(), 3u) << "the sample unit has three segments or more";
    }
    // A fresh screen on the unit, as the router shows it.
    void openView(QSize size = {1000, 720}, double scale = 0, bool picture = false) {
        // The assignment below builds the new view before it deletes the old one, so for a moment
        // both exist on the same coordinator. The old one is deactivated before that.
        if (view)
            view->deactivate();
        auto scripted = std::make_unique<ScriptedInput>();
        // Taken before the move, since afterwards the unique_ptr is empty and the test would have
        // no way to reach the recogniser.
        input = scripted.get();
        view = std::make_unique<SpeakingView>(app, kUnit, std::move(scripted));
        // Each segment's picture, as a pack's media holds them: 4:3.
        if (picture)
            view->setImageSource([](const kqtyping::Seg &) {
                QImage image(400, 300, QImage::Format_RGB32);
                image.fill(QColor(0x6a, 0x9f, 0x7a));
                return image;
            });
        // With the default scale 0 the view gets no theme context of its own here. Otherwise the
        // context is a child of the view and is deleted with it, and it is in place before the
        // first show, so the first layout already uses the scale.
        if (scale > 0) {
            auto *context = new hqxthemekit::ThemeContext(view.get());
            context->setUiScale(scale);
            context->attach(view.get());
        }
        view->resize(size);
        view->show();
        view->activate();
    }
    void TearDown() override {
        // The view can be missing here: GoogleTest runs TearDown also after a failed SetUp, and
        // one test destroys the view itself. Resetting it now, not in the destructor, ends it
        // while the coordinator is still held.
        if (view)
            view->deactivate();
        view.reset();
    }
    // Uses the same folder and settings at each call, so a second coordinator opened after the
    // first is gone sees what that one stored.
    std::shared_ptr<app::AppCoordinator> openCoordinator() {
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        return app::AppCoordinator::create(o);
    }

    SpeakingModel &model() { return view->model(); }
    // sendEvent delivers straight to the view before it returns, so no keyboard focus is needed
    // and the model can be checked on the next line. `repeat` marks the event as auto-repeat,
    // which is how the view can tell a held key from a new press.
    void key(QEvent::Type type, Qt::Key k, const QString &text = {}, bool repeat = false) {
        QKeyEvent event(type, k, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(view.get(), &event);
    }
    // Sends the press alone. For Space the tests send the release themselves, as the release has a
    // meaning of its own while recording.
    void press(Qt::Key k, const QString &text = {}) { key(QEvent::KeyPress, k, text); }
    // Holds Space, with X11's auto-repeat pairs, then lets it go and the recogniser answers.
    void readCurrent(std::optional<HeardWords> words = std::nullopt) {
        // The model must already be authorized, or this press would only confirm and the listening
        // check below would fail. A failed ASSERT in this helper ends the helper, not the test
        // that called it.
        key(QEvent::KeyPress, Qt::Key_Space, " ");
        for (int i = 0; i < 3; ++i) {
            key(QEvent::KeyRelease, Qt::Key_Space, " ", true);
            key(QEvent::KeyPress, Qt::Key_Space, " ", true);
        }
        ASSERT_TRUE(model().listening());
        key(QEvent::KeyRelease, Qt::Key_Space, " ");
        ASSERT_TRUE(model().grading());
        // Without an argument the current segment is read perfectly. An empty HeardWords is
        // something else than no argument: it stands for a reading in which nothing was heard.
        input->answer(words ? *words : readAloud(model().current()->en));
    }
    // Returns copies, so a list taken earlier stays as it was when the coordinator stores more or
    // is replaced.
    std::vector<apptypes::Attempt> speakingAttempts() const {
        std::vector<apptypes::Attempt> out;
        for (const auto &a : app->save().progress.history)
            if (a.skill == Skill::speaking)
                out.push_back(a);
        return out;
    }
};

TEST_F(SpeakingTest, FirstSpaceConfirmsThenHeldSpaceRecordsAndItsReleaseGrades) {
    // The counter shown starts at 1, while model().index() starts at 0.
    EXPECT_EQ(model().counter(), "Cụm 1/" + std::to_string(model().segs().size()));
    press(Qt::Key_Space, " ");
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_TRUE(model().authorized());
    EXPECT_EQ(input->starts, 0) << "the first press only confirms";
    EXPECT_FALSE(model().listening());

    readCurrent();
    EXPECT_EQ(input->starts, 1) << "auto-repeat neither restarts nor ends the reading";
    ASSERT_TRUE(model().result());
    EXPECT_EQ(model().result()->score, 100);
    EXPECT_FALSE(model().grading());
    EXPECT_EQ(view->card()->statValues()[0]->text(), QStringLiteral("100%"));
    EXPECT_EQ(view->card()->nextButton()->text(), QStringLiteral("Cụm tiếp (Enter)"));

    // "r" clears the reading without recording it; "R" is not the key.
    press(Qt::Key_R, "R");
    EXPECT_TRUE(model().result());
    press(Qt::Key_R, "r");
    EXPECT_FALSE(model().result());
    // A graded reading is not yet a score. It becomes one when the learner moves on, so clearing
    // it leaves nothing behind.
    EXPECT_TRUE(model().scores().empty());
    press(Qt::Key_Return);
    EXPECT_EQ(model().index(), 0u) << "Return without a result does nothing";
}

TEST_F(SpeakingTest, AFinishedUnitIsAStoredSpeakingAttemptAndOpensTheResult) {
    model().start(); // confirms
    const std::size_t n = model().segs().size();
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // The second segment is read with no timing: its speed 0 is not averaged.
        HeardWords words = readAloud(model().current()->en);
        // Zero start and length for each word leave no time span to work a speed out of, while the
        // words still match the text and score 100.
        if (i == 1)
            for (auto &w : words)
                w.at = w.dur = 0;
        readCurrent(words);
        ASSERT_TRUE(model().result());
        // Nor is it shown as a speed: the card reads it as not measured.
        const QLabel *speed = view->card()->statValues()[1];
        EXPECT_EQ(speed->text() == QStringLiteral("—"), i == 1) << speed->text().toStdString();
        EXPECT_EQ(speed->accessibleName(), i == 1 ? QStringLiteral("Chưa đo được") : QString());
        // The last segment is left out, because Return on it finishes the unit instead of moving
        // on. With three segments the pending count is 1 and then 2, and the Return after the loop
        // ends the unit.
        if (i + 1 < n) {
            press(Qt::Key_Return);
            ASSERT_TRUE(app->pending());
            EXPECT_EQ(app->pending()->done, static_cast<long long>(i + 1));
        }
    }
    EXPECT_EQ(view->card()->nextButton()->text(), QStringLiteral("Xong unit (Enter)"));
    press(Qt::Key_Return);

    EXPECT_FALSE(app->pending());
    // The pending unit is gone as soon as the key event returns, but the result screen may need
    // the event loop, so it is waited for.
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return app->screen().kind == app::Screen::Kind::result; }));
    EXPECT_EQ(app->screen().skill, Skill::speaking);
    // One speed fewer than segments: the untimed second reading is left out rather than entered as
    // 0, which would drag the average down. With three segments two speeds remain.
    EXPECT_EQ(model().wpms().size(), n - 1);
    const auto attempts = speakingAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].unit, kUnit);
    EXPECT_TRUE(attempts[0].done);
    EXPECT_EQ(attempts[0].acc, 100);
    EXPECT_GT(attempts[0].wpm, 0);
    ASSERT_TRUE(app->lastResult());
    EXPECT_EQ(*app->lastResult(), attempts[0]);
    EXPECT_TRUE(app->lastSeries().empty());

    // On disk: a new coordinator over the same folder reads it back.
    view.reset();
    // Flushed before the coordinator is let go, so what the next one finds in the folder does not
    // hang on a write still waiting.
    app->flush();
    app.reset();
    app = openCoordinator();
    EXPECT_EQ(speakingAttempts().size(), 1u);
}

TEST_F(SpeakingTest, LeavingAsksOnceSegmentsWereMovedPastAndStoresWhatWasEarned) {
    model().start();
    readCurrent();
    press(Qt::Key_Escape);
    // The reading was graded but Return was not pressed, so no segment counts as moved past. There
    // is then nothing to ask about and nothing to store.
    EXPECT_EQ(app->screen().kind, app::Screen::Kind::main)
        << "nothing moved past: leaves at once, also after a graded reading";
    EXPECT_TRUE(speakingAttempts().empty());
}

TEST_F(SpeakingTest, EscapeAfterTwoSegmentsAsksAndLeavingStoresAnUnfinishedAttempt) {
    model().start();
    // Two readings, each followed by Return, put the index at 2. That is short of the end, as
    // SetUp made sure of at least three segments.
    for (int i = 0; i < 2; ++i) {
        readCurrent();
        press(Qt::Key_Return);
    }
    press(Qt::Key_Escape);
    ASSERT_TRUE(model().askLeave());
    ASSERT_NE(view->leaveQuestion(), nullptr);
    const std::string total = std::to_string(model().segs().size());
    EXPECT_EQ(model().leaveWarning(), "Đã làm 2/" + total + " cụm. Tiến độ đã học vẫn được lưu.");
    // "Ở lại" keeps everything.
    view->leaveQuestion()->buttons().front()->click();
    // Lets the event loop finish the click's work, so the second Escape below starts from a screen
    // without the question.
    testsupport::settle();
    EXPECT_FALSE(model().askLeave());
    EXPECT_EQ(app->screen().kind, app::Screen::Kind::speaking);
    EXPECT_EQ(model().index(), 2u);

    press(Qt::Key_Escape);
    ASSERT_NE(view->leaveQuestion(), nullptr);
    view->leaveQuestion()->buttons().back()->click();
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return app->screen().kind == app::Screen::Kind::main; }));
    const auto attempts = speakingAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_FALSE(attempts[0].done);
    // The accuracy covers the segments that were read. Had the unread ones counted as 0, two
    // perfect readings out of three or more could not give 100.
    EXPECT_EQ(attempts[0].acc, 100);
}

TEST_F(SpeakingTest, ClosingAfterTheLastSegmentIsGradedKeepsItWithTheRest) {
    model().start();
    const std::size_t n = model().segs().size();
    // Stops one short of the end: the last segment is graded below but not confirmed with Return,
    // which is the state a closing window can meet.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        readCurrent();
        press(Qt::Key_Return);
    }
    readCurrent(HeardWords{}); // nothing heard on the last one
    ASSERT_TRUE(model().result());
    ASSERT_TRUE(app->pending()) << "the close and quit guards still see the unit";
    // What the guards run on a close or quit.
    const auto pending = *app->pending();
    pending.save();
    const auto attempts = speakingAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_TRUE(attempts[0].done) << "every segment was read";
    // The other readings were perfect, so a value under 100 can only come from the empty last one.
    EXPECT_LT(attempts[0].acc, 100) << "the empty last reading counts";
    EXPECT_FALSE(app->pending());
    // The screen going away afterwards stores nothing more.
    view->deactivate();
    EXPECT_EQ(speakingAttempts().size(), 1u);
}

TEST_F(SpeakingTest, ALateAnswerOfALeftReadingIsDroppedAndStartFailuresSaySo) {
    model().start();
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    ASSERT_TRUE(model().grading());
    // Taken out of the recogniser so that it can be called after the screen was left, as a slow
    // recogniser would do.
    auto late = std::move(input->pendingStop);
    press(Qt::Key_Escape); // nothing moved past: leaves
    // The view is still alive, since the fixture and not a router owns it. The call therefore
    // reaches a living model, which has to notice that the reading is no longer wanted.
    late(readAloud(model().current()->en));
    EXPECT_FALSE(model().result());
    EXPECT_TRUE(speakingAttempts().empty());

    input->startFails = true;
    // The first start already confirmed, so this one goes through to the recogniser and meets the
    // failure.
    model().start();
    EXPECT_FALSE(model().listening());
    ASSERT_TRUE(model().error());
    // The learner gets a sentence of the screen's own, not the "microphone busy" text carried by
    // the recogniser's error.
    EXPECT_EQ(*model().error(),
              "Chưa nghe được: máy chưa có bộ nhận giọng tiếng Anh hoặc micro đang bận.");
    EXPECT_TRUE(view->card()->errorLine()->isVisible());
}

TEST_F(SpeakingTest, WithoutTheSpeechModelOrAMicrophoneTheScreenSaysWhatToInstallOrPlugIn) {
    using speaking::SpeechReadiness;
    // Recognition is always on this computer; nothing points at another desktop's settings.
    EXPECT_EQ(view->deviceLabel()->text(), QString::fromUtf8("Nhận giọng trên máy"));
    const struct {
        SpeechReadiness readiness;
        const char *message;
    } cases[] = {
        {SpeechReadiness::noModel,
         "Máy chưa có bộ nhận giọng tiếng Anh. Cài gói pocketsphinx-en-us (sudo apt install "
         "pocketsphinx-en-us) rồi mở lại bài này."},
        {SpeechReadiness::noMicrophone,
         "Chưa thấy micro nào. Cắm micro hoặc chọn thiết bị thu âm trong cài đặt âm thanh của máy "
         "rồi nhấn Space lần nữa."},
    };
    // The cases share one view, so this also shows that readiness is asked again on each press
    // until it is granted: the second message replaces the first without reopening the screen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        input->readiness = c.readiness;
        press(Qt::Key_Space, " ");
        key(QEvent::KeyRelease, Qt::Key_Space, " ");
        EXPECT_FALSE(model().authorized());
        EXPECT_FALSE(model().listening());
        // The count runs over both cases, so it would also catch a start left over from the first
        // one.
        EXPECT_EQ(input->starts, 0);
        ASSERT_TRUE(model().error());
        EXPECT_EQ(*model().error(), c.message);
        EXPECT_TRUE(view->card()->errorLine()->isVisible());
        EXPECT_EQ(view->deviceLabel()->text(), QString::fromUtf8("Nhận giọng trên máy"));
    }
    // Once installed, the next press confirms and the one after records.
    input->readiness = SpeechReadiness::ready;
    press(Qt::Key_Space, " ");
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_TRUE(model().authorized());
    readCurrent();
    EXPECT_TRUE(model().result());
    EXPECT_FALSE(model().error());
}

TEST(SpeakingCard, TranscriptColoursAndBarHeights) {
    kqspeaking::SpeechGrader::Result r;
    using kqspeaking::SpeechGrader::Mark;
    // Each entry is the expected word, its mark and what was heard. The last word looks like a tag
    // in order to check that text is escaped before it goes into the rich-text label.
    r.words = {{"I", Mark::ok, "i"}, {"am", Mark::wrong, "an"}, {"<b>", Mark::missing, {}}};
    hqxthemekit::ThemeColorTokens colors;
    colors.positive = "#00aa00";
    colors.warning = "#aa8800";
    colors.danger = "#cc0000";
    // The expected word is shown, never the misheard "an". Each mark also differs in decoration,
    // so it can be told apart without its colour.
    EXPECT_EQ(speaking::coloredTranscript(r, colors).toStdString(),
              "<span style=\"color:#00aa00\">I</span> "
              "<span style=\"color:#aa8800;text-decoration:underline\">am</span> "
              "<span style=\"color:#cc0000;text-decoration:line-through\">&lt;b&gt;</span>");
    EXPECT_TRUE(speaking::coloredTranscript({}, colors).isEmpty());
    // The numbers fit 72 px times the level with a floor of 4 px, both times the scale: 0.5 gives
    // 36, 0.05 would give 3.6 and is raised to 4, and silence at scale 2 gives the doubled floor,
    // 8.
    EXPECT_DOUBLE_EQ(speaking::Waveform::barHeight(0.5, 1), 36);
    EXPECT_DOUBLE_EQ(speaking::Waveform::barHeight(0, 2), 8);
    EXPECT_DOUBLE_EQ(speaking::Waveform::barHeight(0.05, 1), 4);
}

// At every interface size in the default window the error line shows its whole message and
// each figure's value stands right under its label; pictures light and dark when
// QW_SCREENSHOT_DIR is set.
TEST_F(SpeakingTest, TheErrorLineAndTheFiguresHoldTogetherAtEveryScale) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    auto *context = new hqxthemekit::ThemeContext(view.get());
    context->attach(view.get());
    // The default window less its menu bar: the screen scrolls rather than grow or overlap.
    view->setFixedSize(1200, 735);
    // Gives the y just below the widget in the view's coordinates, so widgets with different
    // parents can be compared. Two that touch have equal values, which is why the checks use LE
    // and GE.
    const auto bottomOf = [this](QWidget *w) {
        return w->mapTo(view.get(), QPoint(0, w->height())).y();
    };
    const auto topOf = [this](QWidget *w) { return w->mapTo(view.get(), QPoint()).y(); };
    // Each look in turn: the scales of the display tab, light and dark.
    const auto eachLook = [&](const char *state, const std::function<void(double)> &check) {
        for (const double scale : {1.0, 1.15, 1.35, 1.5})
            for (const bool dark : {false, true}) {
                // Gives names such as "speaking-error-115-dark". The rounding is needed because
                // 1.15 * 100 comes out just under 115 in floating point and cutting it off would
                // give 114.
                const QString name = QStringLiteral("speaking-%1-%2%3")
                                         .arg(state)
                                         .arg(qRound(scale * 100))
                                         .arg(dark ? QStringLiteral("-dark") : QString());
                SCOPED_TRACE(name.toStdString());
                context->setUiScale(scale);
                context->setTheme(hqxthemekit::AppThemeDefinition::classicFallback().resolved(
                    dark, std::nullopt));
                testsupport::settle();
                // Runs after the settling, when the new scale has reached the layout. A failed
                // ASSERT inside a check returns only from that lambda, so the picture is still
                // saved and the remaining looks still run.
                check(scale);
                if (!out.isEmpty())
                    view->grab().save(QDir(out).filePath(name + ".png"));
            }
    };

    input->readiness = speaking::SpeechReadiness::noMicrophone;
    press(Qt::Key_Space, " ");
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    eachLook("error", [&](double) {
        QLabel *error = view->card()->errorLine();
        ASSERT_TRUE(error->isVisible());
        // A wrapping label needs more height the narrower it is, so the height it got is compared
        // with what its text needs at its present width.
        EXPECT_GE(error->height(), error->heightForWidth(error->width()))
            << "the message is cut to " << error->height() << " px";
        EXPECT_GT(error->heightForWidth(error->width()), QFontMetrics(error->font()).lineSpacing())
            << "the message wraps, or the check would show nothing";
        EXPECT_LE(bottomOf(view->card()->caption()), topOf(error));
        EXPECT_LE(bottomOf(error), topOf(view->card()->helpLine()));
    });

    input->readiness = speaking::SpeechReadiness::ready;
    press(Qt::Key_Space, " ");
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    readCurrent();
    ASSERT_TRUE(model().result());
    eachLook("graded", [&](double scale) {
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            QLabel *label = view->card()->statLabels()[i];
            QLabel *value = view->card()->statValues()[i];
            const int labelBottom = bottomOf(label);
            const int valueTop = topOf(value);
            EXPECT_GE(valueTop, labelBottom);
            // The allowed gap grows with the interface: 8 px at 100 %, and 11 at 135 %, where 10.8
            // is rounded.
            EXPECT_LE(valueTop - labelBottom, qRound(8 * scale));
            // One pixel of slack, because the centre of an even width falls between two pixels and
            // is rounded.
            EXPECT_NEAR(label->mapTo(view.get(), label->rect().center()).x(),
                        value->mapTo(view.get(), value->rect().center()).x(), 1);
        }
        EXPECT_LE(bottomOf(view->card()->nextButton()), topOf(view->card()->helpLine()));
        EXPECT_EQ(view->height(), 735);
    });
}

// The parts of the card outside the visible area of its scroll, as "ClassName 'text' at
// top..bottom of 0..height".
std::vector<std::string> partsOutOfView(SpeakingView &view) {
    // findChildren goes through all levels, so widgets nested inside rows and boxes of the card
    // are measured too.
    const QList<QWidget *> parts = view.card()->findChildren<QWidget *>();
    return testsupport::partsOutOfView(view.cardScroll()->viewport(), {parts.begin(), parts.end()});
}

// In the default window (and a 1440×900 one) at every interface size, the phrase to say stays
// in view together with what answers Space: the readiness message, then the score with its
// buttons; nothing of the card lies under the edge, with or without a picture. Where the card does
// not fit at the window's size it draws smaller (never below its 100 % size) and the picture
// takes what room is left.
TEST_F(SpeakingTest, ThePhraseStaysInViewWithTheMessageAndTheScoreAtEveryScale) {
    // `k` is the interface size asked for. The card may draw smaller than that, but its scale has
    // to stay between 1.0 and `k`.
    const auto expectWhole = [this](double k, std::initializer_list<QWidget *> parts) {
        for (const std::string &part : partsOutOfView(*view))
            ADD_FAILURE() << "out of view: " << part;
        for (QWidget *part : parts)
            EXPECT_TRUE(part->isVisible()) << part->metaObject()->className();
        EXPECT_EQ(view->cardScroll()->verticalScrollBar()->value(), 0) << "nothing scrolled";
        EXPECT_GE(view->cardScale(), 1.0);
        EXPECT_LE(view->cardScale(), k);
        // Looks the scale up from a widget inside the card, so the reduced size has to reach the
        // card's contents and not just be reported by the view.
        EXPECT_EQ(hqxthemekit::ThemeContext::of(view->card()->headline())->uiScale(),
                  view->cardScale());
    };
    // Sixteen combinations, each on a new view. The heights are those left for the screen: 875 is
    // the 900 px window less 25 px.
    for (const bool picture : {false, true})
        for (const QSize window : {QSize(1200, 735), QSize(1440, 875)})
            for (const double k : {1.0, 1.15, 1.35, 1.5}) {
                SCOPED_TRACE(testing::Message()
                             << (picture ? "with a picture, " : "") << window.width() << "x"
                             << window.height() << " at " << k);
                openView(window, k, picture);
                testsupport::settleLayouts();
                SegmentCard *card = view->card();
                // Fails only when a picture shows although none was set. A hidden picture passes
                // even when one was set, because it may give up its room to the text.
                EXPECT_EQ(card->picture()->isVisible() && picture, card->picture()->isVisible());
                input->readiness = speaking::SpeechReadiness::noMicrophone;
                press(Qt::Key_Space, " ");
                key(QEvent::KeyRelease, Qt::Key_Space, " ");
                testsupport::settleLayouts();
                {
                    SCOPED_TRACE("the message after Space");
                    expectWhole(k, {card->headline(), card->errorLine()});
                }

                input->readiness = speaking::SpeechReadiness::ready;
                // The refused press left the model unconfirmed, so one more press is needed before
                // readCurrent can record.
                press(Qt::Key_Space, " ");
                key(QEvent::KeyRelease, Qt::Key_Space, " ");
                readCurrent();
                ASSERT_TRUE(model().result());
                testsupport::settleLayouts();
                {
                    SCOPED_TRACE("the score");
                    expectWhole(k, {card->headline(), card->statValues()[0], card->heardLine(),
                                    card->nextButton()});
                }
                // At the window's size where there is room for it.
                if (window.height() == 875 && k <= 1.15) {
                    EXPECT_EQ(view->cardScale(), k);
                }
            }
}

TEST_F(SpeakingTest, Screenshots) {
    if (!qEnvironmentVariableIsSet("QW_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QW_SCREENSHOT_DIR not set";
    const QDir out(qEnvironmentVariable("QW_SCREENSHOT_DIR"));
    model().start();
    testsupport::settle();
    view->grab().save(out.filePath("speaking-ready.png"));
    // Space stays down until the second picture is taken, as its release would end the recording
    // state that picture is meant to show.
    key(QEvent::KeyPress, Qt::Key_Space, " ");
    for (double level : {0.2, 0.5, 0.8, 0.4, 0.6, 0.3})
        input->levels(level);
    testsupport::settle();
    view->grab().save(out.filePath("speaking-recording.png"));
    key(QEvent::KeyRelease, Qt::Key_Space, " ");
    HeardWords words = readAloud(model().current()->en);
    // Dropping the last word puts a missing word into the graded picture. A one-word segment keeps
    // its word, since the reading would otherwise be empty.
    if (words.size() > 1)
        words.pop_back();
    input->answer(words);
    testsupport::settle();
    view->grab().save(out.filePath("speaking-graded.png"));
}

} // namespace
