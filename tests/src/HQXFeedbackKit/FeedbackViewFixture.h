// The kit's screens over a real store and its HTTP transport, against the local feedback service,
// with settings in a temporary folder.
#pragma once

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/FeedbackLocalization.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackWidgets.h"
#include "HQXFeedbackKit/HTTPFeedbackTransport.h"

#include "support/EventLoop.h"
#include "support/FeedbackServer.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace feedbacktests {

// The path starts from QW_SOURCE_DIR, read at run time, so the variable must name the source tree.
// A file that does not open is reported without stopping, since ASSERT cannot be used in a
// function that returns a value; the caller then gets an empty feed.
inline QByteArray viewsFeed() {
    QFile file(qEnvironmentVariable("QW_SOURCE_DIR") +
               "/tests/src/HQXFeedbackKit/data/views-feed.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class FeedbackViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(server.start());
        open();
    }
    void TearDown() override {
        // The store's callbacks read now and user, which are declared after it and so would be
        // destroyed before it; ending the store here means it never outlives them.
        store.reset();
        hqxfeedbackkit::FeedbackLocalization::setIsEnglishProvider({});
    }

    // A new store over the same settings, as after a restart.
    void open() {
        // The old store was given a plain pointer to the settings that the next line replaces, so
        // it has to go first.
        store.reset();
        settings = std::make_unique<QSettings>(tmp.filePath("s.ini"), QSettings::IniFormat);
        store = std::make_unique<hqxfeedbackkit::FeedbackStore>(
            std::make_shared<hqxfeedbackkit::HTTPFeedbackTransport>(&nam), settings.get(),
            [this] { return now; });
    }

    void configure(int maxAttachments = 2,
                   std::vector<hqxfeedbackkit::FeedbackCategoryOption> categories =
                       hqxfeedbackkit::FeedbackCategoryOption::defaults()) {
        // base is read once, here, so a test sets it before this call. user is read through the
        // callback whenever it is asked for, so a later change needs no new configure().
        store->configure(hqxfeedbackkit::FeedbackConfiguration(
            appId, base.isValid() ? base : feedback.base(), std::move(categories), true,
            maxAttachments, [] { return false; }, [this] { return user; },
            [] {
                return hqxfeedbackkit::FeedbackAppContext{"Home", {{"theme", "classic"}}};
            },
            {}, {}, hqxfeedbackkit::FeedbackAppInfo{"2.0.0", "7"}));
    }

    // A failed ASSERT returns from click() alone; the calling test carries on unless it checks for
    // the failure itself.
    static void click(QAbstractButton *button) {
        ASSERT_NE(button, nullptr);
        // Lays out what was shown since the last turn of the loop.
        QCoreApplication::processEvents();
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    template <class W> W *find(QWidget *root, const QString &name) {
        return root->findChild<W *>(name);
    }

    const QString appId = "com.quenwick.views";
    QTemporaryDir tmp;
    testsupport::TestServer server;
    // Built from server, so it has to stay declared after it.
    testsupport::FeedbackServer feedback{server, viewsFeed()};
    QNetworkAccessManager nam;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<hqxfeedbackkit::FeedbackStore> store;
    QUrl base; // none: the local feedback server
    std::chrono::steady_clock::time_point now{std::chrono::hours(3)};
    std::optional<hqxfeedbackkit::FeedbackUserContext> user;
};

} // namespace feedbacktests
