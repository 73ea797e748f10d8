// Pictures of the feedback screens in a light and a dark theme, to look at. Runs only when
// QW_SCREENSHOT_DIR names a folder.
#include "Features/Feedback/QuenwickFeedbackBridge.h"

#include "HQXFeedbackKit/FeedbackHubView.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackView.h"
#include "HQXFeedbackKit/HTTPFeedbackTransport.h"
#include "HQXFeedbackKit/SurveyPromptBanner.h"
#include "HQXFeedbackKit/SurveyView.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "support/EventLoop.h"
#include "support/FeedbackServer.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;
using features::feedback::QuenwickFeedbackBridge;

namespace {

// Takes five pictures in each of two themes, ten files in all. One store, filled once from the
// local server, feeds them all, so the themes show the same content.
TEST(FeedbackScreenshotsTest, FormHubSurveyAndBanner) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    // QPixmap::save does not create folders, so the output folder is made first.
    QDir().mkpath(out);

    // QW_SOURCE_DIR must name the source tree; when it is unset the path begins at /tests and the
    // open below fails the test.
    QFile feed(qEnvironmentVariable("QW_SOURCE_DIR") +
               "/tests/src/HQXFeedbackKit/data/views-feed.json");
    ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    testsupport::FeedbackServer service(server, feed.readAll());
    QTemporaryDir tmp;
    QSettings settings(tmp.filePath("s.ini"), QSettings::IniFormat);
    // Declared before the store because the transport keeps a plain pointer to it; locals are
    // destroyed in reverse order, so the store goes first.
    QNetworkAccessManager nam;
    FeedbackStore store(std::make_shared<HTTPFeedbackTransport>(&nam), &settings);
    store.configure(FeedbackConfiguration(
        "com.quenwick.views", service.base(), QuenwickFeedbackBridge::categories(), true, 2,
        [] { return false; }, [] { return std::optional<FeedbackUserContext>(); },
        [] {
            return FeedbackAppContext{"Home", {}};
        }));
    // The surveys must be in before the next line, since back() on an empty list is undefined.
    testsupport::await(store.refreshSurveys(true));
    testsupport::await(store.submitSurvey(store.surveys().back(), {}));
    testsupport::await(store.refreshCredits());

    const auto themes = hqxthemekit::AppThemeDefinition::loadCatalog(std::nullopt, {});
    for (const QString id : {"classic", "aurora"}) {
        const auto it =
            std::find_if(themes.begin(), themes.end(), [&](const auto &t) { return t.id == id; });
        ASSERT_NE(it, themes.end());
        // The style and the feedback appearance come from the same resolved theme, so ordinary
        // controls and feedback surfaces match in a picture.
        hqxthemekit::ThemeStyle::apply(it->resolved(std::nullopt, std::nullopt));
        FeedbackAppearanceContext context;
        context.setAppearance(
            QuenwickFeedbackBridge::appearance(it->resolved(std::nullopt, std::nullopt), 1.0));
        // Takes over the view: the layout makes it a child of the frame, which deletes it on
        // return. Callers therefore pass a new widget, set it up beforehand and do not touch it
        // afterwards. With fill, the frame paints the theme's background, keeps a margin of 24 and
        // puts a stretch below, so a banner keeps its own height at the top; without it, the view
        // takes the whole frame.
        auto shoot = [&](QWidget *view, QSize size, const QString &name, bool fill) {
            QWidget frame;
            context.attach(&frame);
            frame.setAutoFillBackground(fill);
            QPalette p = frame.palette();
            p.setColor(QPalette::Window, context.appearance().background);
            frame.setPalette(p);
            auto *box = new QVBoxLayout(&frame);
            box->setContentsMargins(fill ? 24 : 0, fill ? 24 : 0, fill ? 24 : 0, fill ? 24 : 0);
            box->addWidget(view);
            if (fill)
                box->addStretch(1);
            frame.resize(size);
            frame.show();
            // Grabbing waits until the window is really on screen, then a little longer for late
            // layout and painting. A failure here leaves the lambda alone, and the next picture is
            // still tried.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
            QTest::qWait(30);
            frame.grab().save(QDir(out).filePath(QStringLiteral("%1-%2.png").arg(name, id)));
        };
        {
            auto *form = new FeedbackView(&store, std::nullopt, {}, false);
            form->setMessage("Phát âm của từ \"schedule\" hơi nhanh.");
            form->pressStar(4);
            shoot(form, QSize(560, 1100), "feedback-form", false);
        }
        shoot(new FeedbackHubView(&store, false), QSize(1000, 1500), "feedback-hub", false);
        {
            auto *survey = new SurveyView(store.surveys().front(), &store);
            // The ids must match questions of the first survey in the feed. Rating and NPS both
            // take a number, while the choice questions take option ids.
            survey->setAnswer("q-single", SurveyAnswerValue::choice("a"));
            survey->setAnswer("q-multi", SurveyAnswerValue::choices({"a", "c"}));
            survey->setAnswer("q-rating", SurveyAnswerValue::number(4));
            survey->setAnswer("q-nps", SurveyAnswerValue::number(8));
            shoot(survey, QSize(580, 1500), "survey-form", false);
        }
        // Banners are shorter than their frames, so they are shot with fill.
        shoot(new SurveyPromptBanner(&store, SurveyPlacement::homeBanner, false), QSize(900, 200),
              "survey-banner", true);
        shoot(new SurveyPromptBanner(&store, SurveyPlacement::settings, true), QSize(900, 160),
              "quick-feedback-banner", true);
    }
}

} // namespace
