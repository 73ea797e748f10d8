// The feedback screens offscreen, each until its window is painted:
//   SheetFirstPaint        the feedback sheet built over a main window, dressed in an appearance
//                          of its own, opened and painted (target < 100 ms)
//   ScreenshotToThumbnail  "Chụp màn hình app" over a 1440 × 900 main window until the sheet has
//                          painted the thumbnail (target < 300 ms)
//   HubFirstPaint          the hub over 50 surveys and 500 credit grants built, shown, its
//                          refresh answered and painted once (target < 50 ms)
#include "HQXFeedbackKit/FeedbackAttachmentSection.h"
#include "HQXFeedbackKit/FeedbackHubView.h"
#include "HQXFeedbackKit/FeedbackScreenshots.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackView.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hqxfeedbackkit;
using foundation::Result;

namespace {

// Answers every request at once with the data it holds.
class ReadyTransport : public FeedbackTransport {
public:
    // Each answer is made from these fields at the moment of the call, so they must be filled
    // before the store refreshes.
    SurveyFeedResponse feed;
    CreditSummary credits;

    QFuture<Result<FeedbackReceipt>> submitFeedback(const QUrl &, const nlohmann::json &) override {
        return ready<FeedbackReceipt>(FeedbackReceipt{"fb-1", "received", 1, 0});
    }
    QFuture<Result<SurveyFeedResponse>> fetchSurveys(const QUrl &, const FeedbackQuery &) override {
        return ready<SurveyFeedResponse>(feed);
    }
    QFuture<Result<SurveySubmissionResult>> submitSurveyResponse(const QUrl &, const QString &,
                                                                 const nlohmann::json &) override {
        return ready<SurveySubmissionResult>(SurveySubmissionResult{"r-1", std::nullopt, 0});
    }
    QFuture<Result<CreditSummary>> fetchCredits(const QUrl &, const FeedbackQuery &) override {
        return ready<CreditSummary>(credits);
    }
    QFuture<Result<std::int64_t>> linkCredits(const QUrl &, const nlohmann::json &) override {
        return ready<std::int64_t>(credits.balance);
    }

private:
    // Returns a future that is already finished, so no caller waits on a thread or a network. The
    // promise has to be started before the result is added and finished after it. T is named at
    // each call so that a plain value converts to Result<T>.
    template <class T> static QFuture<Result<T>> ready(Result<T> value) {
        QPromise<Result<T>> promise;
        promise.start();
        promise.addResult(std::move(value));
        promise.finish();
        return promise.future();
    }
};

// Runs the event loop until `future` is done: the store applies its results there.
void settle(QFuture<void> future) {
    // Each pass handles events for at most about 10 ms before the future is checked again. The
    // last pass after the loop delivers what finishing the future may have queued.
    while (!future.isFinished())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
}

// A main window as busy as the program's: a wallpaper with fine grain (as a photo), a sidebar of
// entries and a grid of text cards.
class BusyMainWindow : public QMainWindow {
public:
    BusyMainWindow() : wallpaper_(1440, 900, QImage::Format_RGB32) {
        QRandomGenerator rng(5);
        for (int y = 0; y < wallpaper_.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(wallpaper_.scanLine(y));
            for (int x = 0; x < wallpaper_.width(); ++x) {
                // Grain is 0 to 19 and is halved to at most 9. The brightest blue is 196 + 49 + 9
                // = 254, so no channel can pass 255 and no clamp is needed.
                const int grain = int(rng.bounded(20u));
                line[x] = qRgb(200 + x * 40 / 1440 + grain / 2, 214 + grain / 2,
                               196 + y * 50 / 900 + grain / 2);
            }
        }
        // Has no parent until setCentralWidget takes ownership; the layouts and widgets added
        // below go with it.
        auto *central = new QWidget;
        auto *row = new QHBoxLayout(central);
        auto *sidebar = new QVBoxLayout;
        for (int i = 0; i < 12; ++i)
            sidebar->addWidget(new QPushButton(QStringLiteral("Mục %1 — Từ vựng").arg(i + 1)));
        sidebar->addStretch(1);
        row->addLayout(sidebar);
        auto *grid = new QGridLayout;
        for (int i = 0; i < 12; ++i) {
            auto *card = new QLabel(
                QStringLiteral("<b>Bài %1</b><br>schedule /ˈskedʒ.uːl/ — lịch trình, thời gian "
                               "biểu<br>appointment — cuộc hẹn<br>deadline — hạn chót<br>"
                               "Đã thuộc %2 / 40 từ")
                    .arg(i + 1)
                    .arg(i * 3));
            card->setFrameShape(QFrame::StyledPanel);
            card->setMargin(16);
            card->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            // Fills row by row, three to a row: i = 7 goes to row 2, column 1.
            grid->addWidget(card, i / 3, i % 3);
        }
        row->addLayout(grid, 1);
        setCentralWidget(central);
        resize(1440, 900);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // Scales the wallpaper to the window; at the 1440 x 900 set in the constructor it is drawn
        // pixel for pixel.
        p.drawImage(rect(), wallpaper_);
    }

private:
    QImage wallpaper_;
};

// The store gets the transport and a pointer to settings, so both are declared before it and
// outlive it. The window comes last and is destroyed first. A QApplication must exist before a
// World is made, because the window is a widget built with the members.
struct World {
    QTemporaryDir tmp;
    QSettings settings{tmp.filePath("s.ini"), QSettings::IniFormat};
    std::shared_ptr<ReadyTransport> transport = std::make_shared<ReadyTransport>();
    FeedbackStore store{transport, &settings};
    BusyMainWindow window;

    World() {
        // ReadyTransport ignores the URLs it is handed, so its answers do not depend on anything
        // listening at this address.
        store.configure(FeedbackConfiguration(
            "com.quenwick.bench", QUrl("http://127.0.0.1:9/"), {}, true, 2, [] { return false; },
            [] { return std::optional<FeedbackUserContext>(); },
            [] {
                return FeedbackAppContext{"Home", {}};
            },
            [] { return FeedbackDiagnosticsCollector::captureCurrentAppWindowJPEG(); }));
        // The main window is shown, activated and painted here, so its own first paint stays out
        // of the timed loops.
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }

    // Everything pending handled (layouts, the expose and its paint), then `w`'s window drawn
    // once more in full, so that nothing the screen would show is left unpainted.
    static void paint(QWidget *w) {
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->window()->grab());
    }
};

void SheetFirstPaint(benchmark::State &state) {
    World w;
    // As the program dresses the sheet: an appearance of its own set once the form is built.
    FeedbackAppearance dark = FeedbackAppearance::defaultAppearance();
    dark.background = QColor(24, 26, 30);
    dark.surface = QColor(36, 38, 44);
    dark.text = QColor(236, 236, 240);
    dark.scale = 1.1;
    for (auto _ : state) {
        QDialog *sheet = FeedbackView::presentSheet(&w.window, &w.store);
        // A child of the sheet, so it is deleted along with it.
        auto *context = new FeedbackAppearanceContext(sheet);
        context->setAppearance(dark);
        context->attach(sheet);
        // open() returns at once, where exec() would block, so the paint below can follow.
        sheet->open();
        World::paint(sheet);
        state.PauseTiming();
        sheet->close();
        // processEvents, called without a running event loop, does not carry out deleteLater, so
        // the pending deletions are sent by hand. Otherwise widgets left from earlier passes could
        // pile up and weigh on later ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(SheetFirstPaint)->Unit(benchmark::kMillisecond);

void ScreenshotToThumbnail(benchmark::State &state) {
    World w;
    // One sheet serves all passes and is painted before the loop, so only the screenshot and its
    // thumbnail are timed.
    QDialog *sheet = FeedbackView::presentSheet(&w.window, &w.store);
    sheet->open();
    World::paint(sheet);
    auto *section = sheet->findChild<FeedbackAttachmentSection *>();
    for (auto _ : state) {
        // click() runs the connected slots before it returns; work they queue is handled by the
        // paint below.
        section->screenshotButton()->click();
        World::paint(sheet);
        state.PauseTiming();
        // A thumbnail counts only when it is visible and its "decoded" property is true, so a
        // widget still waiting for its picture does not pass.
        const auto shown = [&] {
            for (QWidget *t : sheet->findChildren<QWidget *>(QStringLiteral("AttachmentThumbnail")))
                if (t->isVisible() && t->property("decoded").toBool())
                    return true;
            return false;
        };
        // Exactly one attachment is expected because each pass ends by clearing the list. Leaving
        // by break still reaches the sheet's close below.
        if (section->attachments().size() != 1 || !shown()) {
            state.SkipWithError("no thumbnail shown");
            break;
        }
        // Empties the section and repaints it with the timer paused, so the next click starts from
        // the same state.
        section->setAttachments({});
        World::paint(sheet);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    sheet->close();
}
BENCHMARK(ScreenshotToThumbnail)->Unit(benchmark::kMillisecond);

void HubFirstPaint(benchmark::State &state) {
    World w;
    for (int i = 0; i < 50; ++i) {
        Survey s;
        s.id = QStringLiteral("s-%1").arg(i);
        s.appId = "com.quenwick.bench";
        s.title = FeedbackLocalizedText{QStringLiteral("Khảo sát số %1 về bài học").arg(i),
                                        QStringLiteral("Survey %1").arg(i)};
        s.description = FeedbackLocalizedText{
            QStringLiteral("Cho chúng tôi biết bạn thấy các bài luyện gõ tuần này thế nào."),
            QStringLiteral("Tell us how this week's typing lessons felt.")};
        // Rewards cycle from 5 to 14: survey 23 gives 5 + 3 = 8.
        s.rewardCredits = 5 + i % 10;
        w.transport->feed.surveys.push_back(std::move(s));
    }
    w.transport->credits.balance = 2500;
    // The 500 grants are spread evenly, ten to each of the 50 surveys. As 50 is a multiple of 10,
    // a grant's amount equals its survey's reward: grant 123 belongs to s-23 and is worth 8. Each
    // grant's last field is one higher than that of the grant before.
    for (int i = 0; i < 500; ++i)
        w.transport->credits.grants.push_back({QStringLiteral("g-%1").arg(i), "survey",
                                               QStringLiteral("s-%1").arg(i % 50), 5 + i % 10,
                                               "sig", 1700000000 + i});
    // The store is filled before the loop, so each hub is built over data already in place. The
    // transport's fields have to be complete by this point.
    settle(w.store.refreshSurveys(true));
    settle(w.store.refreshCredits());
    // Stops here if the store holds fewer or more entries than were fed in, since the time of a
    // partly filled hub would mean nothing.
    if (w.store.surveys().size() != 50 || w.store.creditGrants().size() != 500) {
        state.SkipWithError("the store did not take the feed");
        return;
    }
    for (auto _ : state) {
        // Has no parent, so the loop deletes it by hand. Construction is part of the measured
        // time; deletion falls within the pause.
        auto *hub = new FeedbackHubView(&w.store, false);
        hub->resize(1000, 800);
        hub->show();
        World::paint(hub);
        state.PauseTiming();
        delete hub;
        // Drains events left over after the deletion, so they are not charged to the next hub.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(HubFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
