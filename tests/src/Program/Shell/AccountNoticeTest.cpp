// The notice above the main window's pages when the keyring did not give the stored session: a
// keyring that stayed locked is said to have not opened, with a button to ask again; a desktop
// without a Secret Service is said to have no keyring service, with nothing to ask again.
#include <QLabel>
#include <QPushButton>

#include "Platform/SecretStore.h"
#include "Program/Shell/AccountNotice.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

using Stored = app::AppCoordinator::StoredSession;

struct AccountNoticeTest : shelltest::ShellFixture {};

TEST_F(AccountNoticeTest, SaysWhetherTheKeyringStayedShutOrThereIsNone) {
    struct Case {
        const char *name;
        bool service;
    };
    for (const Case &c : {Case{"locked keyring", true}, Case{"no Secret Service", false}}) {
        SCOPED_TRACE(c.name);
        platform::MemorySecretStore keyring;
        keyring.setPresent(c.service);
        keyring.failReads(platform::SecretStore::Status::Locked);
        // A session stored at an earlier start, as the note says.
        defaults->setValue("qw.keyringHoldsSession.notice.session", true);
        app::AppCoordinator::Options o;
        o.dir = dir.filePath(QStringLiteral("data-%1").arg(c.service));
        o.defaults = defaults.get();
        o.tokens.emplace(&keyring, QStringLiteral("notice.session"), defaults.get());
        o.secretsLater = true;
        app = app::AppCoordinator::create(o);
        context.app = app;

        shell::QuitGuard guard(app);
        shell::MainWindow window(context, guard);
        window.show();
        app->loadSecrets(&keyring, std::nullopt);
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return app->storedSession() == Stored::notOpened; }));
        auto *notice = window.findChild<shell::AccountNotice *>();
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return notice->isVisible(); }));
        const QString text = notice->label()->text();
        if (c.service) {
            EXPECT_TRUE(text.contains(QString::fromUtf8("kho khoá của máy chưa mở")))
                << text.toStdString();
            EXPECT_TRUE(notice->askButton()->isVisibleTo(notice));
        } else {
            EXPECT_TRUE(text.contains(QString::fromUtf8("máy này không có dịch vụ kho khoá")))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QString::fromUtf8("chưa mở."))) << text.toStdString();
            EXPECT_FALSE(notice->askButton()->isVisibleTo(notice)) << "nothing to ask again";
        }
        EXPECT_TRUE(text.contains(QString::fromUtf8("vẫn học bình thường")));
    }
}

} // namespace
