/*
 * Checks the start-up pieces of the program without opening a window: the choice of interface
 * language, the one-copy lock on a data folder, and the building of the application model. The
 * model tests follow a launch in its order: settings are prepared, makeModel takes the lock and
 * opens the data folder, and afterFirstPaint then does the work held back until a window would be
 * up. State is checked on both sides of that call, because what must not happen early matters as
 * much as what happens later. Environment variables and the language are process-wide, so a scope
 * guard resets them between cases.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Localization/Localization.h"
#include "Platform/SecretStore.h"
#include "Program/CompositionRoot.h"
#include "Program/InstanceLock.h"
#include "Program/Shell/QuenwickAuthBridge.h"

namespace {

using appservices::UILanguage;

// Sets or clears the test-host variable for one scope.
struct TestHost {
    // Both branches act on the variable, so a value inherited from the environment that started
    // the tests cannot decide a case.
    explicit TestHost(bool on) {
        if (on)
            qputenv("XCTestConfigurationFilePath", "x");
        else
            qunsetenv("XCTestConfigurationFilePath");
    }
    // Clears the variable instead of restoring an earlier value, and puts the language back to
    // Vietnamese, so that a case which switched to English does not leak into the next one.
    ~TestHost() {
        qunsetenv("XCTestConfigurationFilePath");
        l10n::setLanguage("vi");
    }
};

TEST(UILanguage, TheStoredChoiceDecidesUnlessUnderATestHost) {
    QTemporaryDir dir;
    const struct {
        const char *name;
        std::optional<const char *> stored;
        bool testHost;
        std::string launched;
        bool english;
    } cases[] = {
        {"first launch", std::nullopt, false, "vi", false},
        {"english", "en", false, "en", true},
        {"vietnamese", "vi", false, "vi", false},
        {"another language", "fr", false, "fr", false},
        {"empty text", "", false, "vi", false},
        {"test host", "en", true, "vi", false},
    };
    // The cases share one settings file, which is why it is cleared each time. The guard comes
    // before apply, which has to see the variable already set or unset.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(c.testHost);
        QSettings defaults(dir.filePath("d.ini"), QSettings::IniFormat);
        defaults.clear();
        // No stored value leaves the key absent, which is a different case from an empty text
        // stored under it; both must end in "vi".
        if (c.stored)
            defaults.setValue("uiLanguage", QString::fromUtf8(*c.stored));
        UILanguage::apply(defaults);
        // The launched code and the English flag are separate answers: a stored "fr" is reported
        // as "fr", yet neither English check is true for it.
        EXPECT_EQ(UILanguage::launched(), c.launched);
        EXPECT_EQ(UILanguage::isEnglish(), c.english);
        EXPECT_EQ(l10n::isEnglish(), c.english);
    }
}

TEST(UILanguage, SystemFollowsTheFirstLanguageTheProgramSpeaks) {
    const struct {
        QStringList languages;
        bool english;
    } cases[] = {
        {{"en-US", "vi-VN"}, true},
        {{"vi-VN", "en-US"}, false},
        {{"fr-FR", "en-GB"}, true},
        {{"fr-FR", "vi"}, false},
        {{}, false},
        {{"en_AU"}, true},
    };
    // The order of the list decides, not mere presence: "fr-FR" is passed over and "en-GB" then
    // gives true, while "vi-VN" before "en-US" gives false. An empty list gives false, and "en_AU"
    // shows that an underscore works as well as a hyphen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.languages.join(',').toStdString());
        EXPECT_EQ(UILanguage::prefersEnglish(c.languages), c.english);
    }
}

TEST(UILanguage, RelaunchIsAskedOfWhoeverListens) {
    int heard = 0;
    QObject receiver;
    // The receiver is the connection's context and is destroyed before the counter, so the lambda
    // cannot run on a dead reference. The count is read with no event loop in between, so the
    // signal has to arrive during the relaunch call.
    QObject::connect(&UILanguage::requests(), &appservices::RelaunchRequests::relaunchRequested,
                     &receiver, [&] { ++heard; });
    UILanguage::relaunch();
    EXPECT_EQ(heard, 1);
}

TEST(InstanceLock, OneCopyPerDataFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    auto first = program::InstanceLock::acquire(folder);
    ASSERT_TRUE(first.has_value());
    auto second = program::InstanceLock::acquire(folder);
    // Has to stop the test on failure, since the error may be read only when no lock was given.
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, foundation::ErrorKind::Closed);
    // Another folder is another store.
    EXPECT_TRUE(program::InstanceLock::acquire(dir.filePath("other")).has_value());
    (*first)->release();
    // Works within the same process, so release must really give the folder up and not wait for
    // the first lock object to be destroyed.
    EXPECT_TRUE(program::InstanceLock::acquire(folder).has_value());
}

TEST(InstanceLock, ALockLeftByAGoneProcessIsTakenOver) {
    QTemporaryDir dir;
    QFile stale(QDir(dir.path()).filePath(QLatin1String(program::InstanceLock::kFileName)));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // A process id that cannot be running.
    stale.write("2147483646\nquenwick\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing flushes the buffered text, so the lock code finds the whole file on disk and not an
    // empty one.
    stale.close();
    EXPECT_TRUE(program::InstanceLock::acquire(dir.path()).has_value());
}

// Gives each test its own folder, settings and in-memory secrets. The theme engine holds a plain
// pointer to the settings, so it is declared after them and destroyed before them.
struct MakeModelTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<hqxthemekit::ThemeEngine> theme;
    platform::MemorySecretStore secrets;

    void SetUp() override {
        defaults = std::make_unique<QSettings>(dir.filePath("d.ini"), QSettings::IniFormat);
        theme = std::make_unique<hqxthemekit::ThemeEngine>(
            std::nullopt, hqxthemekit::ThemeEngineConfig{}, defaults.get(), dir.filePath("theme"));
    }
    // Lends plain pointers to the fixture's members. Models are locals of a test body, so they are
    // gone before the fixture is torn down.
    program::ModelInputs inputs() {
        program::ModelInputs in;
        in.theme = theme.get();
        in.defaults = defaults.get();
        in.secrets = &secrets;
        return in;
    }
};

TEST_F(MakeModelTest, UnderATestHostEveryRunGetsItsOwnFolderAndNoCleanUp) {
    TestHost host(true);
    // Seeds a key that the clean-up after the first paint would remove, so its survival shows that
    // the clean-up was skipped.
    defaults->setValue("NSWindow Frame main", "0 0 10 10");
    auto first = program::makeModel(inputs());
    auto second = program::makeModel(inputs());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(QFileInfo(first->dataDir).fileName().startsWith("qw-host-"));
    // Both models are alive at once, which the folder lock would forbid if they shared a folder.
    EXPECT_NE(first->dataDir, second->dataDir);
    EXPECT_EQ(first->app->dataDir(), first->dataDir);
    program::afterFirstPaint(*first);
    EXPECT_FALSE(defaults->contains("qw.windowSizeMigratedV3"));
    EXPECT_TRUE(defaults->contains("NSWindow Frame main"));
    EXPECT_EQ(theme->config().keyPrefix, QStringLiteral("quenwick"));
    EXPECT_EQ(theme->config().appFolderName, QStringLiteral("Quenwick"));
    // The sign-in kit is configured at once, on the account client's address.
    EXPECT_TRUE(shell::QuenwickAuthBridge::isConfigured());
    const auto *auth = hqxauthkit::HQXAuthStore::shared().configuration();
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->baseURL(), first->app->api().base());
    // Nothing of the real pack key was read or written.
    EXPECT_EQ(secrets.read("org.quenwick.Grove.packs", "pack-key").status,
              platform::SecretStore::Status::NotFound);
    // These folders are not made through the fixture's temporary directory, so the test removes
    // them itself.
    QDir(first->dataDir).removeRecursively();
    QDir(second->dataDir).removeRecursively();
}

TEST_F(MakeModelTest, DataFolderIsLockedAndThePaneOpens) {
    TestHost host(false);
    const QString folder = dir.filePath("data");
    defaults->setValue("dataDir", folder);
    defaults->setValue("NSWindow Frame main", "0 0 10 10");
    defaults->setValue("keep", 1);
    auto in = inputs();
    in.pane = QStringLiteral("stats");
    auto model = program::makeModel(in);
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(model->dataDir, folder);
    EXPECT_EQ(model->app->dataDir(), folder);
    EXPECT_EQ(model->app->screen(), app::Screen::main());
    EXPECT_EQ(model->app->section().kind, app::Pane::Kind::stats);
    // No setting is written before the first paint.
    EXPECT_FALSE(defaults->contains("qw.windowSizeMigratedV3"));
    EXPECT_TRUE(defaults->contains("NSWindow Frame main"));
    // A guest with no content service: the secret store is never asked, not even once the
    // window is up and the learner's state is in.
    EXPECT_TRUE(model->app->waitingForKeyring());
    program::afterFirstPaint(*model);
    // Then the frames are cleared once, the flag set, other keys kept.
    EXPECT_TRUE(defaults->value("qw.windowSizeMigratedV3").toBool());
    EXPECT_FALSE(defaults->contains("NSWindow Frame main"));
    EXPECT_TRUE(defaults->contains("keep"));
    model->app->takeLoaded();
    model->app->waitUntilLoaded();
    // Gives queued work several chances to run, so that a late request to the secret store would
    // show in the call count below.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(model->app->waitingForKeyring());
    EXPECT_FALSE(model->app->downloads().has_value());
    EXPECT_EQ(secrets.calls(), 0);

    // A second copy on the same folder is refused before it opens the store.
    auto again = program::makeModel(inputs());
    // The first model is still alive and holds the lock, so this call must fail with the same
    // error kind as a direct second acquire.
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, foundation::ErrorKind::Closed);

    // Second launch: the clean-up does not run again.
    model->app.reset();
    // The app goes first and the lock after it, so the store is no longer in use when another
    // model may take the folder.
    model->lock->release();
    defaults->setValue("NSWindow Frame main", "0 0 10 10");
    auto later = program::makeModel(inputs());
    ASSERT_TRUE(later.has_value());
    // The flag set by the first launch is still in the settings, so the frame key written just
    // above must survive this call.
    program::afterFirstPaint(*later);
    EXPECT_TRUE(defaults->contains("NSWindow Frame main"));
}

// Reads the entry itself, not the target of a symbolic link. The mask drops the file type: a
// regular file with st_mode 0100600 gives 0600. A path that cannot be read gives 0, which matches
// none of the expected modes.
unsigned modeOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

void makeWithMode(const QString &path, unsigned mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The mode is set after creation because the umask would cut bits from a mode given while
    // creating. A failed assertion here ends only this helper, not the calling test.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST_F(MakeModelTest, AChosenSharedFolderKeepsItsRightsAndOnlyTheProgramsFilesGoPrivate) {
    TestHost host(false);
    const QString shared = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared + "/team"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared + "/team").constData(), 0775), 0);
    makeWithMode(shared + "/notes.txt", 0664);
    // Left readable by an older version.
    makeWithMode(shared + "/funnel-queue.json", 0644);
    defaults->setValue("dataDir", shared);
    auto model = program::makeModel(inputs());
    ASSERT_TRUE(model.has_value());
    struct Case {
        const char *path;
        unsigned mode;
    } cases[] = {
        {"", 0775},
        {"/team", 0775},
        {"/notes.txt", 0664},
        {"/funnel-queue.json", 0600},
    };
    // The empty path is the shared folder itself. Only the queue file is expected to change, from
    // 0644 to 0600; the rest keep the modes set above.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(modeOf(shared + c.path), c.mode);
    }
    model->app.reset();
    model->lock->release();

    // A folder the program makes itself is the learner's alone.
    const QString fresh = dir.filePath("new/data");
    defaults->setValue("dataDir", fresh);
    auto made = program::makeModel(inputs());
    ASSERT_TRUE(made.has_value());
    // Neither level existed before, so the parent made on the way must be private too, not just
    // the last folder.
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("new")), 0700u);
}

// The pack key is asked for, once the window is up, only when packs are to be sealed (a content
// service is set) or opened (sealed files lie in the store folder).
TEST_F(MakeModelTest, ThePackKeyIsAskedForOnlyWhenPacksAreToBeOpenedOrSealed) {
    TestHost host(false);
    struct Case {
        const char *name;
        bool contentService;
        bool sealedFile;
        bool asked;
    };
    const Case cases[] = {
        {"built-in units only", false, false, false},
        {"a content service", true, false, true},
        {"packs from an earlier run", false, true, true},
    };
    // Numbers the folders data0, data1 and data2, so that sealed files or a lock from one case
    // cannot affect another.
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QStringLiteral("data%1").arg(run++));
        defaults->setValue("dataDir", folder);
        if (c.contentService)
            defaults->setValue("contentURL", "http://127.0.0.1:9/api");
        else
            defaults->remove("contentURL");
        // The file stays empty: its presence in the store folder is enough to make the key needed.
        // It is closed at the end of this block, before the model looks.
        if (c.sealedFile) {
            QDir().mkpath(folder + "/packs/lessons");
            QFile sealed(folder + "/packs/lessons/L1.json.enc");
            ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
        }
        // Removes a key left by the previous case. The call count is taken afterwards, so this
        // removal cannot disturb the comparison.
        secrets.remove("org.quenwick.Grove.packs", "pack-key");
        const int before = secrets.calls();
        auto model = program::makeModel(inputs());
        ASSERT_TRUE(model.has_value());
        EXPECT_EQ(secrets.calls(), before) << "asked before the window was up";
        program::afterFirstPaint(*model);
        // Stops as soon as the wait is over, and after ten rounds at the latest, so a request that
        // never finishes fails the next check and does not hang.
        for (int i = 0; i < 10 && model->app->waitingForKeyring(); ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(model->app->waitingForKeyring());
        EXPECT_EQ(model->app->downloads().has_value(), c.asked);
        // The key was removed before the model was built, so finding it now proves that this run
        // stored one; when no packs are involved it must still be absent.
        EXPECT_EQ(secrets.read("org.quenwick.Grove.packs", "pack-key").status ==
                      platform::SecretStore::Status::Ok,
                  c.asked);
        model->app.reset();
        model->lock->release();
    }
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin; it lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
