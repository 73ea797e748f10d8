#include "HQXAuthKit/AuthBottomPopup.h"
#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/AuthSheetControls.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXAuthKit/HTTPAuthTransport.h"
#include "support/AuthServer.h"
#include "support/AuthSheetPicture.h"
#include "support/EventLoop.h"
#include "support/FakeAuthCoordinator.h"
#include "support/FocusRingShown.h"
#include "support/ManualTimers.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace hqxauthkit {
namespace {

using Kind = HQXAuthFlowStep::Kind;
using testsupport::waitUntil;

// Every page of the sheet, with a name for messages; the passkey save page among them.
std::vector<std::pair<HQXAuthFlowStep, const char *>> everyPage() {
    return {
        {HQXAuthFlowStep::of(Kind::methods), "methods"},
        {HQXAuthFlowStep::of(Kind::emailEntry), "e-mail"},
        {HQXAuthFlowStep::of(Kind::emailCode), "code"},
        {HQXAuthFlowStep::of(Kind::passwordSignIn), "password sign-in"},
        {HQXAuthFlowStep::of(Kind::passwordRegister), "registration"},
        {HQXAuthFlowStep::of(Kind::forgotPassword), "forgot password"},
        {HQXAuthFlowStep::of(Kind::resetPassword), "reset"},
        {HQXAuthFlowStep::passkeySavePrompt({"tok", {"u1", "lan@vi.du"}}), "passkey save"},
    };
}

class AuthBottomPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        AuthLocalization::setIsEnglishProvider([] { return false; });
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dir.isValid());
        newStore();
        store->configure(configuration(/*offerPasskey=*/true));
        host.resize(900, 700);
        host.show();
    }
    void TearDown() override {
        delete popup;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    HQXAuthConfiguration configuration(bool offerPasskey) {
        return HQXAuthConfiguration("Quenwick", auth.base(), {}, kGoogleClientID, "2026-11-29", {},
                                    "Lưu tiến độ lên mây", "Keep your progress", false, true,
                                    offerPasskey, [] { return false; });
    }

    // The kit's store, not configured, on the HTTP transport and a platform that offers neither
    // Apple nor passkeys until a test says so. The sheet open on the old store goes first.
    void newStore() {
        delete popup;
        popup = nullptr;
        auto platform = std::make_unique<testsupport::FakeAuthCoordinator>();
        platform->passkeys = false;
        coordinator = platform.get();
        GoogleTokenEndpoint google;
        google.url = auth.googleTokenURL();
        store = std::make_unique<HQXAuthStore>(std::make_shared<HTTPAuthTransport>(&nam, google),
                                               std::move(platform), &defaults);
    }

    bool prompted(const QString &userId) const {
        return defaults.value(HQXAuthStore::promptedKeyPrefix + userId).toBool();
    }

    // Opens a fresh sheet, as the host does while its flag is set.
    AuthBottomPopup *open(Kind step, std::optional<AuthLink> link = std::nullopt) {
        return open(HQXAuthFlowStep::of(step), std::move(link));
    }
    AuthBottomPopup *open(HQXAuthFlowStep step, std::optional<AuthLink> link = std::nullopt,
                          const AuthAppearance &look = AuthAppearance::defaultPalette()) {
        delete popup;
        popup = new AuthBottomPopup(
            &host, *store, std::move(step), std::move(link), look, [this] { return timers.nowMs; },
            timers.scheduler());
        QObject::connect(popup, &QDialog::finished, [this] { events << "closed"; });
        QObject::connect(popup, &AuthBottomPopup::authenticated, [this](const HQXAuthSession &s) {
            events << "authenticated";
            sessions.push_back(s);
        });
        popup->open();
        return popup;
    }

    AuthBottomPopupContent &content() { return *popup->content(); }
    Kind step() { return content().controller().kind(); }
    QAbstractButton *button(const char *name) {
        return content().part<QAbstractButton>(QString::fromLatin1(name));
    }
    QLineEdit *field(const char *name) {
        return content().part<QLineEdit>(QString::fromLatin1(name));
    }
    QString label(const char *name) {
        auto *l = content().part<QLabel>(QString::fromLatin1(name));
        return l && l->isVisibleTo(popup) ? l->text() : QString();
    }
    QString line(const char *name) {
        auto *l = content().part<AuthMessageLine>(QString::fromLatin1(name));
        return l && l->isVisibleTo(popup) ? l->text() : QString();
    }
    void type(const char *name, const QString &text) {
        QLineEdit *f = field(name);
        ASSERT_NE(f, nullptr) << name;
        f->setText(text);
    }
    void click(const char *name) {
        QAbstractButton *b = button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
    bool idle() { return !store->isBusy(); }

    // The keyboard, as the learner presses it: to the control that has the focus.
    static QWidget *focus() { return QApplication::focusWidget(); }
    void press(Qt::Key key) {
        ASSERT_NE(focus(), nullptr);
        QTest::keyClick(focus(), key);
    }
    // Tab until the control named `name` has the focus; false when Tab never reaches it.
    bool tabTo(const char *name) {
        for (int stop = 0; stop < 30; ++stop) {
            if (focus() && focus()->objectName() == QLatin1String(name))
                return true;
            if (!focus())
                return false;
            QTest::keyClick(focus(), Qt::Key_Tab);
        }
        return false;
    }
    // The focus is on a control the learner sees in the sheet.
    bool focusInSheet() {
        return focus() && popup->isAncestorOf(focus()) && focus()->isVisibleTo(popup) &&
               focus()->isEnabled();
    }

    static inline const QString kGoogleClientID =
        QStringLiteral("123-abc.apps.googleusercontent.com");
    static inline const PasskeyRegistrationPayload kRegistration{"cred-1", "attestation",
                                                                 "client-data"};

    testsupport::TestServer server;
    testsupport::AuthServer auth{server};
    QNetworkAccessManager nam;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::unique_ptr<HQXAuthStore> store;
    testsupport::FakeAuthCoordinator *coordinator = nullptr;
    testsupport::ManualTimers timers;
    QWidget host;
    AuthBottomPopup *popup = nullptr;
    QStringList events;
    std::vector<HQXAuthSession> sessions;
};

TEST_F(AuthBottomPopupTest, EmailCodeSignInHandsTheSessionOverAfterClosing) {
    store->configure(configuration(/*offerPasskey=*/false));
    auth.setEmailCode("an@vi.du", "123456");
    open(Kind::methods);
    EXPECT_EQ(label("titleLabel"), "Đăng nhập hoặc tạo tài khoản");
    EXPECT_EQ(label("subtitleLabel"), "Lưu tiến độ lên mây");
    EXPECT_FALSE(button("backButton")->isVisibleTo(popup));
    // On Linux the kit offers neither Apple nor passkeys.
    EXPECT_EQ(button("appleButton"), nullptr);
    EXPECT_EQ(content().part(QStringLiteral("passkeyRow")), nullptr);

    click("emailButton");
    EXPECT_EQ(step(), Kind::emailEntry);
    type("emailField", "An@Vi.Du ");
    EXPECT_TRUE(button("primaryButton")->isEnabled());
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return step() == Kind::emailCode; }));
    EXPECT_EQ(auth.requests().first(), "POST api/auth/email-otp/send-verification-otp");
    EXPECT_EQ(auth.lastSent("api/auth/email-otp/send-verification-otp", "email"), "an@vi.du");
    EXPECT_EQ(content().controller().email(), "an@vi.du");
    EXPECT_EQ(label("subtitleLabel"), "Mã 6 số đã gửi tới an@vi.du.");
    EXPECT_EQ(line("infoLine"), "Đã gửi mã. Kiểm tra hộp thư đến hoặc thư rác.");

    // The resend row waits 60 s on the injected clock, ticking every second.
    auto *resend = button("resendButton");
    EXPECT_EQ(resend->text(), "Vui lòng chờ trước khi gửi lại…");
    EXPECT_FALSE(resend->isEnabled());
    for (int s = 0; s < 59; ++s)
        timers.advance(1000);
    EXPECT_FALSE(resend->isEnabled());
    timers.advance(1000);
    EXPECT_EQ(resend->text(), "Gửi lại mã");
    EXPECT_TRUE(resend->isEnabled());

    type("codeField", "12 34-5");
    EXPECT_EQ(field("codeField")->text(), "12345");
    EXPECT_FALSE(button("primaryButton")->isEnabled());
    type("codeField", "12345678");
    EXPECT_EQ(field("codeField")->text(), "123456");
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return !sessions.empty(); }));
    EXPECT_EQ(events, QStringList({"closed", "authenticated"}));
    EXPECT_EQ(sessions.front().user.email, "an@vi.du");
    EXPECT_FALSE(popup->isVisible());
    testsupport::settle(50);
    EXPECT_EQ(sessions.size(), 1u);
}

TEST_F(AuthBottomPopupTest, ASendCountsOnlyWhenItNeitherFailedNorLeftAMessage) {
    // A store that is not configured fails without a message: the page stays.
    newStore();
    open(Kind::emailEntry);
    type("emailField", "an@vi.du");
    click("primaryButton");
    testsupport::settle(50);
    EXPECT_EQ(step(), Kind::emailEntry);
    EXPECT_EQ(line("infoLine"), QString());
    EXPECT_EQ(line("errorLine"), QString());
    EXPECT_EQ(auth.requests(), QStringList());

    // A refusal shows the store's message and stays too.
    store->configure(configuration(false));
    auth.answer("api/auth/email-otp/send-verification-otp",
                {429, R"({"code":"TOO_MANY_REQUESTS"})", "application/json", {}});
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return idle() && !line("errorLine").isEmpty(); }));
    EXPECT_EQ(step(), Kind::emailEntry);
    EXPECT_EQ(line("infoLine"), QString());

    // The same holds for a reset-code request.
    newStore();
    open(Kind::forgotPassword);
    type("emailField", "an@vi.du");
    click("primaryButton");
    testsupport::settle(50);
    EXPECT_EQ(step(), Kind::forgotPassword);
    EXPECT_FALSE(content().controller().sentAtMs().has_value());
}

TEST_F(AuthBottomPopupTest, RegistrationAndForgotThenReset) {
    store->configure(configuration(false));
    open(Kind::methods);
    click("emailButton");
    click("passwordLink");
    EXPECT_EQ(step(), Kind::passwordSignIn);
    click("registerLink");
    EXPECT_EQ(step(), Kind::passwordRegister);
    type("emailField", "moi@vi.du");
    type("passwordField", " 1234567"); // 8 characters with the blank, sent as typed
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return !sessions.empty(); }));
    ASSERT_NE(auth.accountByEmail("moi@vi.du"), nullptr);
    EXPECT_EQ(auth.accountByEmail("moi@vi.du")->password, QString(" 1234567"));

    // Forgot, then reset with the e-mailed code: signed in with the new password.
    events.clear();
    sessions.clear();
    auth.setEmailCode("moi@vi.du", "654321");
    open(Kind::methods);
    click("emailButton");
    click("passwordLink");
    click("forgotLink");
    EXPECT_EQ(step(), Kind::forgotPassword);
    type("emailField", " MOI@vi.du");
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return step() == Kind::resetPassword; }));
    EXPECT_EQ(line("infoLine"), "Đã gửi mã khôi phục tới email.");
    EXPECT_EQ(content().controller().email(), "moi@vi.du");
    type("codeField", "654321");
    type("passwordField", "1234567");
    EXPECT_FALSE(button("primaryButton")->isEnabled());
    type("passwordField", "mat-khau-moi");
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return !sessions.empty(); }));
    EXPECT_EQ(events, QStringList({"closed", "authenticated"}));
    EXPECT_EQ(auth.accountByEmail("moi@vi.du")->password, QString("mat-khau-moi"));
}

TEST_F(AuthBottomPopupTest, BackTableBusyGatingAndAFreshReopen) {
    auth.addAccount("an@vi.du", QString("12345678"));
    open(Kind::forgotPassword);
    EXPECT_EQ(label("titleLabel"), "Khôi phục mật khẩu");
    store->setErrorMessage(QString("cũ"));
    click("backButton");
    EXPECT_EQ(step(), Kind::passwordSignIn);
    EXPECT_EQ(line("errorLine"), QString()); // back clears the messages

    // While a sign-in is under way the page and the close button are disabled, the dialog's
    // own close request is refused, Escape does nothing, and back still works.
    type("emailField", "an@vi.du");
    type("passwordField", "sai-mat-khau");
    click("primaryButton");
    ASSERT_TRUE(store->isBusy());
    EXPECT_FALSE(button("closeButton")->isEnabled());
    EXPECT_FALSE(content().part(QStringLiteral("page"))->isEnabled());
    EXPECT_TRUE(content().part<AuthWideButton>(QStringLiteral("primaryButton"))->busy());
    EXPECT_TRUE(button("backButton")->isEnabled());
    popup->reject();
    popup->close();
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(popup->isVisible());
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(line("errorLine"), "Email hoặc mật khẩu không đúng.");
    EXPECT_EQ(step(), Kind::passwordSignIn);
    QTest::keyClick(popup, Qt::Key_Return);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(events, QStringList());
    popup->reject(); // not busy: the close request closes
    EXPECT_EQ(events, QStringList({"closed"}));

    // A new opening starts at the first step with empty fields and no messages.
    store->setErrorMessage(QString("cũ"));
    open(Kind::forgotPassword);
    EXPECT_EQ(step(), Kind::forgotPassword);
    EXPECT_EQ(field("emailField")->text(), QString());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    click("backButton");
    click("backButton");
    EXPECT_EQ(step(), Kind::methods);
    EXPECT_FALSE(button("backButton")->isVisibleTo(popup));
}

// The card as drawn: rounded in the card radius, filled with the surface, outlined in the border
// colour, with a shadow below it and nothing drawn beyond the shadow; no window frame.
TEST_F(AuthBottomPopupTest, TheCardIsRoundedOutlinedAndShadowed) {
    AuthAppearance look = AuthAppearance::defaultPalette();
    look.surface = QColor(250, 240, 230);
    look.border = QColor(200, 30, 30);
    look.cardRadius = 22;
    popup = new AuthBottomPopup(
        &host, *store, HQXAuthFlowStep::of(Kind::methods), std::nullopt, look,
        [this] { return timers.nowMs; }, timers.scheduler());
    popup->setReduceMotion(true);
    popup->open();
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popup->testAttribute(Qt::WA_TranslucentBackground));
    const QRect card = popup->cardRect();
    EXPECT_EQ(card.width(), content().width());
    const QImage shot = popup->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto at = [&](int x, int y) { return shot.pixelColor(x, y); };
    // Inside: the surface; the top edge's middle: the border; the very corner: outside the
    // rounded card, so only the faint shadow shows there.
    EXPECT_EQ(at(card.left() + 6, card.center().y()).rgb(), look.surface.rgb());
    const QColor edge = at(card.center().x(), card.top());
    EXPECT_GT(edge.red(), edge.green() + 60) << "the border colour";
    EXPECT_LT(at(card.left(), card.top()).alpha(), 128);
    // Below the card: the shadow, darker just under the card than further down.
    const int x = card.center().x();
    const int near = at(x, card.bottom() + 4).alpha(), far = at(x, shot.height() - 1).alpha();
    EXPECT_GT(near, 0);
    EXPECT_GT(near, far);
    EXPECT_EQ(at(0, 0).alpha(), 0);
    // The card rests 20 points above the host's bottom, centred.
    const QRect onScreen = card.translated(popup->pos());
    EXPECT_EQ(onScreen.bottom(), host.geometry().bottom() - AuthBottomPopup::kBottomGap);
    EXPECT_LE(std::abs(onScreen.center().x() - host.geometry().center().x()), 1);
}

// The card rises from below the host and settles in place; with reduce motion it is in place at
// once.
TEST_F(AuthBottomPopupTest, TheCardRisesIntoPlaceUnlessMotionIsReduced) {
    EXPECT_EQ(AuthBottomPopup::springProgress(0), 0);
    EXPECT_NEAR(AuthBottomPopup::springProgress(0.45), 1, 0.01);
    double peak = 0;
    for (double t = 0; t < 1; t += 0.01)
        peak = std::max(peak, AuthBottomPopup::springProgress(t));
    EXPECT_LT(peak, 1.01) << "damped at 0.88: barely any overshoot";

    open(Kind::methods);
    ASSERT_NE(popup->entrance(), nullptr);
    QCoreApplication::processEvents();
    const int restingTop = host.geometry().bottom() - AuthBottomPopup::kBottomGap -
                           popup->cardRect().height() - popup->cardRect().top() + 1;
    EXPECT_GT(popup->y(), restingTop);
    ASSERT_TRUE(waitUntil([&] { return popup->entrance() == nullptr; }));
    EXPECT_EQ(popup->y(), restingTop);
    EXPECT_EQ(popup->windowOpacity(), 1.0);

    delete popup;
    popup = new AuthBottomPopup(
        &host, *store, HQXAuthFlowStep::of(Kind::methods), std::nullopt,
        AuthAppearance::defaultPalette(), [this] { return timers.nowMs; }, timers.scheduler());
    popup->setReduceMotion(true);
    popup->open();
    EXPECT_EQ(popup->entrance(), nullptr);
    EXPECT_EQ(popup->y(), restingTop);
}

// Every text of every page is whole at each interface size in the default window: the card grows
// with the size (up to the host's width less 16 points a side), and a text given less than its
// line, over a narrow host, wraps and the button grows to hold its lines.
TEST_F(AuthBottomPopupTest, EveryTextIsWholeAtEveryInterfaceSize) {
    coordinator->passkeys = true; // the passkey row and the save page, with the longest titles
    const auto pages = everyPage();
    // What a button's text needs beside its icon and padding, in points.
    const auto beside = [](const QAbstractButton *b) -> double {
        const QString name = b->objectName();
        if (name == QLatin1String("googleButton"))
            return 32 + 30;
        if (name == QLatin1String("emailButton") || name == QLatin1String("appleButton"))
            return 32 + 24;
        if (name == QLatin1String("primaryButton"))
            return 32;
        return 0;
    };
    for (const auto &[hostSize, oneLine] :
         {std::pair{QSize(1200, 760), true}, std::pair{QSize(420, 760), false}})
        for (const double scale : {1.0, 1.35, 1.5})
            for (const bool dark : {false, true})
                for (const auto &[step, name] : pages) {
                    host.resize(hostSize);
                    AuthAppearance look = AuthAppearance::defaultPalette();
                    look.scale = scale;
                    look.isDark = dark;
                    delete popup;
                    popup = new AuthBottomPopup(
                        &host, *store, step, std::nullopt, look, [this] { return timers.nowMs; },
                        timers.scheduler());
                    popup->setReduceMotion(true);
                    popup->open();
                    testsupport::settleLayouts();
                    const std::string where =
                        std::string(name) + " at " + std::to_string(int(scale * 100)) + " % over " +
                        std::to_string(hostSize.width()) + " px" + (dark ? ", dark" : ", light");
                    const int width = content().width();
                    EXPECT_EQ(width, std::min(int(std::lround(420 * scale)), hostSize.width() - 32))
                        << where;
                    const QRect card = content().rect();
                    for (QAbstractButton *b : content().findChildren<QAbstractButton *>()) {
                        if (!b->isVisibleTo(popup) || b->text().isEmpty())
                            continue;
                        const QFontMetrics fm(b->font());
                        const QString text = b->text();
                        const int room =
                            b->width() - int(std::ceil(beside(b) * scale)) -
                            (b->objectName() == "quickPasskeyButton" ? fm.height() + 4 : 0);
                        const QRect need =
                            fm.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text);
                        const QRect at(b->mapTo(&content(), QPoint()), b->size());
                        EXPECT_TRUE(card.contains(at))
                            << where << ": \"" << text.toStdString() << "\" lies outside the card";
                        if (oneLine) {
                            EXPECT_LE(fm.horizontalAdvance(text), room)
                                << where << ": \"" << text.toStdString() << "\" is cut";
                        }
                        EXPECT_LE(need.height(), b->height())
                            << where << ": \"" << text.toStdString() << "\" loses a line";
                        // What a link says it needs at its width, it is given.
                        if (dynamic_cast<const AuthLinkButton *>(b)) {
                            EXPECT_LE(b->heightForWidth(b->width()), b->height())
                                << where << ": \"" << text.toStdString() << "\" asks for more";
                        }
                        for (const QString &word : text.split(' ', Qt::SkipEmptyParts))
                            EXPECT_LE(fm.horizontalAdvance(word), room)
                                << where << ": \"" << word.toStdString() << "\" is cut";
                    }
                }
}

// The picture for looking at shows what a learner sees: the card risen and settled (the sheet
// opened with motion on), over a host darkened once, even right after another sheet has left.
TEST_F(AuthBottomPopupTest, ThePictureForLookingShowsTheSettledCardOverOneBackdrop) {
    AuthAppearance look = AuthAppearance::defaultPalette();
    look.surface = QColor(250, 240, 230);
    QPalette hostPalette = host.palette();
    hostPalette.setColor(QPalette::Window, QColor(200, 220, 240));
    host.setPalette(hostPalette);
    host.setAutoFillBackground(true);
    const QColor bare = host.grab().toImage().pixelColor(4, 4);
    for (const bool translucent : {true, false}) {
        for (int opening = 0; opening < 2; ++opening) {
            if (popup)
                popup->reject(); // its backdrop fades out with the card, after it is gone
            delete popup;
            popup = new AuthBottomPopup(
                &host, *store, HQXAuthFlowStep::of(Kind::methods), std::nullopt, look,
                [this] { return timers.nowMs; }, timers.scheduler());
            popup->setTranslucent(translucent);
            popup->open();
        }
        const QImage shot = testsupport::authSheetPicture(host, *popup);
        const QRect card = popup->cardRect().translated(popup->pos() - host.mapToGlobal(QPoint()));
        EXPECT_EQ(shot.pixelColor(card.left() + 8, card.center().y()).rgb(), look.surface.rgb())
            << (translucent ? "translucent" : "opaque") << ": the card is not in the picture";
        const QColor veiled = shot.pixelColor(4, 4);
        EXPECT_NEAR(veiled.red(), bare.red() * (1 - AuthBackdropLayer::kOpacity), 2);
        EXPECT_NEAR(veiled.blue(), bare.blue() * (1 - AuthBackdropLayer::kOpacity), 2);
    }
}

// The sheet in the program's own light and dark colours at `scale`.
AuthAppearance themedLook(bool dark, double scale) {
    AuthAppearance look = AuthAppearance::defaultPalette();
    look.background = dark ? QColor("#1C1917") : QColor("#FBF7F2");
    look.surface = dark ? QColor("#292524") : QColor("#FFFFFF");
    look.surfaceAlt = dark ? QColor("#36302C") : QColor("#F3EDE6");
    look.text = dark ? QColor("#F5F0EB") : QColor("#1F1A17");
    look.textSecondary = dark ? QColor("#B8AEA6") : QColor("#6B625B");
    look.border = dark ? QColor("#4A423D") : QColor("#E4DCD3");
    look.accent = dark ? QColor("#E46A52") : QColor("#B8523A");
    look.cardRadius = 22;
    look.isDark = dark;
    look.scale = scale;
    return look;
}

// The host with the sheet open, light and dark, to look at. Runs only when QW_SCREENSHOT_DIR names
// a folder.
TEST_F(AuthBottomPopupTest, Screenshots) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);
    for (const bool dark : {false, true})
        for (const double scale : {1.0, 1.35, 1.5})
            for (const bool translucent : {true, false}) {
                const AuthAppearance look = themedLook(dark, scale);
                QPalette hostPalette = host.palette();
                hostPalette.setColor(QPalette::Window, look.background);
                host.setPalette(hostPalette);
                host.setAutoFillBackground(true);
                delete popup;
                popup = new AuthBottomPopup(
                    &host, *store, HQXAuthFlowStep::of(Kind::methods), std::nullopt, look,
                    [this] { return timers.nowMs; }, timers.scheduler());
                popup->setReduceMotion(true);
                popup->setTranslucent(translucent);
                popup->open();
                const QImage shot = testsupport::authSheetPicture(host, *popup);
                shot.save(QDir(out).filePath(QStringLiteral("sign-in-sheet-%1-%2%3.png")
                                                 .arg(dark ? "dark" : "light")
                                                 .arg(int(scale * 100))
                                                 .arg(translucent ? "" : "-opaque")));
                popup->reject();
            }
}

// Every page of the sheet can be left by the keyboard alone. Tab from the first stop comes round to
// it again through every enabled control of the page, then back (where it shows) and close;
// Escape does nothing, and Space or Return on close closes the sheet.
TEST_F(AuthBottomPopupTest, EveryPageIsLeftByTabToCloseThenSpaceOrReturn) {
    coordinator->passkeys = true; // the passkey row and the passkey save page
    const auto pages = everyPage();
    for (const auto &[step, name] : pages)
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            SCOPED_TRACE(std::string(name) + (key == Qt::Key_Space ? ", Space" : ", Return"));
            events.clear();
            open(step);
            ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
            QWidget *start = focus();
            ASSERT_TRUE(focusInSheet()) << "the sheet opens with no focus in it";
            EXPECT_TRUE(content().part(QStringLiteral("page"))->isAncestorOf(start))
                << "the first stop is not the page's";
            QList<QWidget *> stops;
            for (QWidget *f = start; f && (stops.isEmpty() || f != start) && stops.size() < 30;
                 f = focus()) {
                stops << f;
                QTest::keyClick(f, Qt::Key_Tab);
            }
            EXPECT_EQ(focus(), start) << "Tab does not come round to the first stop";
            for (QWidget *w : content().findChildren<QWidget *>()) {
                const bool control =
                    qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w);
                if (control && w->isVisibleTo(popup) && w->isEnabled()) {
                    EXPECT_TRUE(stops.contains(w)) << w->objectName().toStdString();
                }
            }
            EXPECT_TRUE(stops.contains(button("closeButton")));
            EXPECT_EQ(stops.contains(button("backButton")),
                      button("backButton")->isVisibleTo(popup));
            EXPECT_EQ(stops.contains(button("eyeButton")), button("eyeButton") != nullptr);

            press(Qt::Key_Escape);
            EXPECT_TRUE(popup->isVisible());
            ASSERT_TRUE(tabTo("closeButton"));
            press(key);
            EXPECT_EQ(events, QStringList({"closed"}));
            EXPECT_FALSE(popup->isVisible());
        }
}

// Space and Return press the button that has the focus and nothing else: a page that replaces
// the one holding the focus takes it over, a header button that hides hands it to close, the eye
// keeps it, and Return in a field does nothing. A learner signs in with the keyboard alone.
TEST_F(AuthBottomPopupTest, SpaceOrReturnPressTheFocusedButtonAndTheFocusStaysInTheSheet) {
    store->configure(configuration(/*offerPasskey=*/false));
    auth.addAccount("an@vi.du", QString("12345678"));
    open(Kind::methods);
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup));

    ASSERT_TRUE(tabTo("emailButton"));
    press(Qt::Key_Space);
    ASSERT_EQ(step(), Kind::emailEntry);
    EXPECT_EQ(focus(), field("emailField"));
    ASSERT_TRUE(tabTo("passwordLink"));
    press(Qt::Key_Return);
    ASSERT_EQ(step(), Kind::passwordSignIn);
    EXPECT_EQ(focus(), field("emailField"));

    // Back to the methods page, whose header has no back button: the focus goes on to close.
    ASSERT_TRUE(tabTo("backButton"));
    press(Qt::Key_Return);
    ASSERT_EQ(step(), Kind::methods);
    EXPECT_EQ(focus(), button("closeButton"));
    press(Qt::Key_Tab);
    EXPECT_TRUE(focusInSheet());

    ASSERT_TRUE(tabTo("emailButton"));
    press(Qt::Key_Return);
    ASSERT_TRUE(tabTo("passwordLink"));
    press(Qt::Key_Space);
    ASSERT_EQ(step(), Kind::passwordSignIn);
    QTest::keyClicks(focus(), "an@vi.du");
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), field("passwordField"));
    QTest::keyClicks(focus(), "12345678");
    press(Qt::Key_Return); // in a field: no sign-in
    press(Qt::Key_Enter);
    testsupport::settle(20);
    EXPECT_TRUE(auth.requests().isEmpty());
    EXPECT_TRUE(idle());

    // The eye, from the keyboard: the password shows and hides, the eye keeping the focus.
    ASSERT_TRUE(tabTo("eyeButton"));
    press(Qt::Key_Space);
    EXPECT_EQ(field("passwordField")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(button("eyeButton")->accessibleName(), "Ẩn mật khẩu");
    EXPECT_EQ(focus(), button("eyeButton"));
    press(Qt::Key_Return);
    EXPECT_EQ(field("passwordField")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(button("eyeButton")->accessibleName(), "Hiện mật khẩu");
    EXPECT_EQ(focus(), button("eyeButton"));
    EXPECT_EQ(field("passwordField")->text(), "12345678");

    ASSERT_TRUE(tabTo("primaryButton"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sessions.empty(); }));
    EXPECT_EQ(events, QStringList({"closed", "authenticated"}));
    EXPECT_EQ(sessions.front().user.email, "an@vi.du");
}

// A page change that comes with the store's answer, after the page was disabled while busy: the
// next Tab starts inside the sheet, on the new page.
TEST_F(AuthBottomPopupTest, AfterAStoreCallTabStartsInsideTheSheet) {
    store->configure(configuration(/*offerPasskey=*/false));
    open(Kind::emailEntry);
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
    ASSERT_EQ(focus(), field("emailField"));
    QTest::keyClicks(focus(), "an@vi.du");
    ASSERT_TRUE(tabTo("primaryButton"));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return idle() && step() == Kind::emailCode; }));
    QWidget *at = focus() ? focus() : popup;
    QTest::keyClick(at, Qt::Key_Tab);
    EXPECT_TRUE(focusInSheet());
    EXPECT_TRUE(tabTo("codeField"));
    EXPECT_TRUE(tabTo("closeButton"));
}

// Back, close and the eye show the keyboard's place: a ring in the theme's focus colour (the
// accent), light and dark, at every interface size; without the focus there is none.
TEST_F(AuthBottomPopupTest, BackCloseAndTheEyeShowTheFocusInTheAccent) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    for (const bool dark : {false, true})
        for (const double scale : {1.0, 1.15, 1.35, 1.5}) {
            const AuthAppearance look = themedLook(dark, scale);
            const std::string where = std::string(dark ? "dark" : "light") + " at " +
                                      std::to_string(std::lround(scale * 100));
            open(HQXAuthFlowStep::of(Kind::passwordSignIn), std::nullopt, look);
            popup->setReduceMotion(true);
            ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
            for (const char *name : {"backButton", "closeButton", "eyeButton"}) {
                QAbstractButton *b = button(name);
                ASSERT_NE(b, nullptr) << name;
                // Pixels of the accent, give or take the edges' blending.
                const auto accentPixels = [&] {
                    const QImage shot = b->grab().toImage();
                    int n = 0;
                    for (int y = 0; y < shot.height(); ++y)
                        for (int x = 0; x < shot.width(); ++x) {
                            const QColor c = shot.pixelColor(x, y);
                            n += std::abs(c.red() - look.accent.red()) < 24 &&
                                 std::abs(c.green() - look.accent.green()) < 24 &&
                                 std::abs(c.blue() - look.accent.blue()) < 24;
                        }
                    return n;
                };
                field("emailField")->setFocus(Qt::TabFocusReason);
                EXPECT_EQ(accentPixels(), 0) << name << ", " << where;
                ASSERT_TRUE(tabTo(name)) << name << " is not a Tab stop, " << where;
                // Around the control: at least twice its height's length of ring.
                EXPECT_GE(accentPixels(), 2 * b->height()) << name << ", " << where;
                if (!out.isEmpty())
                    testsupport::authSheetPicture(host, *popup)
                        .save(QDir(out).filePath(QStringLiteral("sign-in-focus-%1-%2-%3.png")
                                                     .arg(QString::fromLatin1(name))
                                                     .arg(dark ? "dark" : "light")
                                                     .arg(std::lround(scale * 100))));
            }
        }
}

// The wide buttons and the links show the one ring after the keyboard, never after a click (the
// accent; on the primary button's accent face, its text colour), light and dark, at 100 and
// 150 %; "Gửi mã 6 số" that cannot be pressed yet is faded, its accent fill too.
TEST_F(AuthBottomPopupTest, WideButtonsAndLinksShowTheOneRingAndADisabledButtonLooksIt) {
    for (const bool dark : {false, true})
        for (const double scale : {1.0, 1.5}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + " at " + std::to_string(scale));
            const AuthAppearance look = themedLook(dark, scale);
            open(HQXAuthFlowStep::of(Kind::emailEntry), std::nullopt, look);
            popup->setReduceMotion(true);
            ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
            QAbstractButton *send = button("primaryButton");
            ASSERT_NE(send, nullptr);
            ASSERT_FALSE(send->isEnabled());
            const auto middleOfFace = [&] {
                return send->grab().toImage().pixelColor(send->width() / 8, send->height() / 2);
            };
            EXPECT_NE(middleOfFace().rgb(), look.accent.rgb()) << "a disabled button in full";
            type("emailField", "an@vi.du");
            ASSERT_TRUE(send->isEnabled());
            EXPECT_EQ(middleOfFace().rgb(), look.accent.rgb());

            EXPECT_TRUE(testsupport::showsFocusRing(send, field("emailField"), look.onAccent));
            QAbstractButton *link = button("passwordLink");
            ASSERT_NE(link, nullptr);
            EXPECT_TRUE(testsupport::showsFocusRing(link, field("emailField"), look.accent));

            open(HQXAuthFlowStep::of(Kind::methods), std::nullopt, look);
            popup->setReduceMotion(true);
            ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
            QAbstractButton *wide = nullptr;
            for (auto *b : popup->findChildren<AuthWideButton *>())
                if (b->isVisibleTo(popup) && b->isEnabled() && b != button("closeButton") &&
                    b != button("backButton") && !wide)
                    wide = b;
            ASSERT_NE(wide, nullptr);
            EXPECT_TRUE(testsupport::showsFocusRing(wide, button("closeButton"), look.accent))
                << wide->objectName().toStdString();
        }
}

TEST_F(AuthBottomPopupTest, BackdropCoversTheHostWhileOpen) {
    open(Kind::methods);
    auto *layer = host.findChild<AuthBackdropLayer *>();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->geometry(), host.rect());
    host.resize(1000, 760);
    EXPECT_EQ(layer->geometry(), host.rect());
    EXPECT_LE(content().width(), 420);
    click("closeButton");
    // It leaves with the card, then it is gone.
    EXPECT_TRUE(waitUntil([&] { return host.findChild<AuthBackdropLayer *>() == nullptr; }));
}

// A click on the darkened host (through the window system, as the desktop delivers it) closes
// the sheet while the store is idle and does nothing while it is busy; the host's keys stay
// away from it meanwhile.
TEST_F(AuthBottomPopupTest, AClickOnTheDarkenedHostClosesTheSheetUnlessBusy) {
    auto *hostField = new QLineEdit(&host);
    hostField->setGeometry(20, 20, 200, 30);
    hostField->show();
    hostField->setFocus();
    open(Kind::passwordSignIn);
    popup->setReduceMotion(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QPoint onHost(host.width() / 2, 60);

    QTest::keyClick(hostField, Qt::Key_A);
    EXPECT_EQ(hostField->text(), QString()) << "a key reached the host under the sheet";

    auth.addAccount("an@vi.du", QString("12345678"));
    type("emailField", "an@vi.du");
    type("passwordField", "sai-mat-khau");
    click("primaryButton");
    ASSERT_TRUE(store->isBusy());
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onHost);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(events, QStringList());
    ASSERT_TRUE(waitUntil([&] { return idle(); }));

    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onHost);
    EXPECT_EQ(events, QStringList({"closed"}));
    EXPECT_FALSE(popup->isVisible());
    // The host is the learner's again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::keyClick(hostField, Qt::Key_A);
    EXPECT_EQ(hostField->text(), "a");
}

// On close the card slides back to the host's bottom edge and fades, and the backdrop fades with
// it, as they came; with reduce motion both are gone at once. The host hears `finished` at the
// start of the exit.
TEST_F(AuthBottomPopupTest, TheCardAndTheBackdropLeaveAsTheyCame) {
    open(Kind::methods);
    ASSERT_TRUE(waitUntil([&] { return popup->entrance() == nullptr; }));
    const QRect resting = popup->geometry();
    popup->reject();
    EXPECT_EQ(events, QStringList({"closed"}));
    auto *leaving = host.findChild<QWidget *>("AuthBottomPopupLeaving");
    ASSERT_NE(leaving, nullptr);
    EXPECT_TRUE(leaving->isWindow());
    EXPECT_EQ(leaving->geometry(), resting);
    QPointer<QWidget> watch = leaving;
    QPointer<AuthBackdropLayer> layer = host.findChild<AuthBackdropLayer *>();
    ASSERT_FALSE(layer.isNull());
    auto *motion = leaving->findChild<QVariantAnimation *>();
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->duration(), AuthBottomPopup::kMotionMs);
    // A third of the way (set here, not waited for): lower, fainter, the backdrop lighter.
    motion->setCurrentTime(AuthBottomPopup::kMotionMs / 3);
    EXPECT_GT(leaving->y(), resting.y() + 20);
    EXPECT_LT(leaving->windowOpacity(), 1.0);
    EXPECT_GT(leaving->windowOpacity(), 0.0);
    EXPECT_LT(layer->level(), 1.0);
    EXPECT_GT(layer->level(), 0.0);
    // At the end, below the host's bottom edge, and then both are gone.
    motion->setCurrentTime(AuthBottomPopup::kMotionMs);
    EXPECT_GE(leaving->y() + popup->cardRect().top(), host.geometry().bottom());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(layer.isNull());

    delete popup;
    popup = nullptr;
    events.clear();
    open(Kind::methods);
    popup->setReduceMotion(true);
    popup->reject();
    EXPECT_EQ(host.findChild<QWidget *>("AuthBottomPopupLeaving"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.findChild<AuthBackdropLayer *>(), nullptr);
}

// Where the desktop does not composite windows, the sheet is an opaque card with no shadow
// margin: its corners cut by a mask, in its place 20 points above the host's bottom.
TEST_F(AuthBottomPopupTest, WithoutACompositorTheCardIsOpaqueWithoutShadowMargins) {
    AuthAppearance look = AuthAppearance::defaultPalette();
    look.surface = QColor(250, 240, 230);
    look.cardRadius = 22;
    popup = new AuthBottomPopup(
        &host, *store, HQXAuthFlowStep::of(Kind::methods), std::nullopt, look,
        [this] { return timers.nowMs; }, timers.scheduler());
    popup->setTranslucent(false);
    popup->setReduceMotion(true);
    popup->open();
    EXPECT_FALSE(popup->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(popup->cardRect(), popup->rect());
    EXPECT_EQ(popup->width(), content().width());
    const QRegion shape = popup->mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(popup->width() - 1, popup->height() - 1)));
    EXPECT_TRUE(shape.contains(popup->rect().center()));
    EXPECT_TRUE(shape.contains(QPoint(popup->width() / 2, 0)));
    const QImage shot = popup->grab().toImage();
    EXPECT_EQ(shot.pixelColor(6, popup->height() / 2).rgb(), look.surface.rgb());
    EXPECT_EQ(shot.pixelColor(6, popup->height() / 2).alpha(), 255);
    const QRect onScreen = popup->geometry();
    EXPECT_EQ(onScreen.bottom(), host.geometry().bottom() - AuthBottomPopup::kBottomGap);
    EXPECT_LE(std::abs(onScreen.center().x() - host.geometry().center().x()), 1);
}

TEST_F(AuthBottomPopupTest, PasskeyOfferWhereThePlatformHasPasskeys) {
    coordinator->passkeys = true;
    const QString id = auth.addAccount("an@vi.du", QString("12345678"));
    // The sheet turns its page a turn of the event loop after the store is idle again: each
    // sign-in waits for where it is meant to lead.
    const auto signIn = [&](const std::function<bool()> &led) {
        open(Kind::passwordSignIn);
        type("emailField", "an@vi.du");
        type("passwordField", "12345678");
        click("primaryButton");
        ASSERT_TRUE(waitUntil(led))
            << "step " << int(step()) << ", " << line("errorLine").toStdString();
    };

    // "Để sau": handed over unchanged, and the user is not offered again.
    signIn([&] { return step() == Kind::passkeySavePrompt; });
    ASSERT_EQ(step(), Kind::passkeySavePrompt);
    EXPECT_EQ(label("titleLabel"), "Lưu Passkey cho lần sau?");
    EXPECT_FALSE(button("backButton")->isVisibleTo(popup));
    EXPECT_TRUE(events.isEmpty());
    click("laterButton");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(prompted(id));
    signIn([&] { return sessions.size() == 2u; }); // straight through
    EXPECT_EQ(sessions.size(), 2u);

    // Another user gets the offer; a cancelled save still signs in and keeps the offer open.
    const QString other = auth.addAccount("binh@vi.du", QString("12345678"));
    open(Kind::passwordSignIn);
    type("emailField", "binh@vi.du");
    type("passwordField", "12345678");
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return step() == Kind::passkeySavePrompt; }));
    const HQXAuthSession offered = content().controller().step().session;
    click("primaryButton"); // no ceremony queued: cancelled
    ASSERT_TRUE(waitUntil([&] { return sessions.size() == 3u; }));
    EXPECT_EQ(sessions.back(), offered);
    EXPECT_FALSE(prompted(other));

    // A successful save hands over the session the store returned.
    open(Kind::passwordSignIn);
    type("emailField", "binh@vi.du");
    type("passwordField", "12345678");
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return step() == Kind::passkeySavePrompt; }));
    coordinator->registrationAnswers.push_back(kRegistration);
    click("primaryButton");
    ASSERT_TRUE(waitUntil([&] { return sessions.size() == 4u; }));
    EXPECT_EQ(sessions.back().user.id, other);
    EXPECT_EQ(sessions.back().user.email, "binh@vi.du");
    ASSERT_NE(auth.account(other), nullptr);
    EXPECT_EQ(auth.account(other)->passkeys.size(), 1u);
    EXPECT_TRUE(prompted(other));
}

TEST_F(AuthBottomPopupTest, LinkModeAddsMethodsToTheSignedInUser) {
    coordinator->passkeys = true;
    const QString id = auth.addAccount("an@vi.du", QString("12345678"));
    const AuthLink link{auth.signIn(id), {id, "an@vi.du"}};
    open(Kind::methods, link);
    EXPECT_EQ(label("titleLabel"), "Liên kết tài khoản");
    ASSERT_NE(button("quickPasskeyButton"), nullptr);
    EXPECT_EQ(button("quickPasskeyButton")->text(), "Thêm Passkey");
    EXPECT_EQ(button("existingPasskeyButton"), nullptr);

    // Google while linking never leads to the offer; a cancelled dialog leaves no message.
    click("googleButton");
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    ASSERT_EQ(coordinator->calls.size(), 1);
    EXPECT_TRUE(coordinator->calls.last().startsWith("google " + kGoogleClientID + ' '));
    EXPECT_EQ(line("errorLine"), QString());
    EXPECT_EQ(step(), Kind::methods);
    EXPECT_FALSE(auth.requests().contains("POST api/auth/link-social"));
    auth.setGoogleCode("g+1", "google:an@vi.du");
    coordinator->googleAnswers.push_back(GoogleAuthorizationPayload{
        "g+1", "verifier", "http://127.0.0.1:53682/", kGoogleClientID, "n-1"});
    click("googleButton");
    ASSERT_TRUE(waitUntil([&] { return !sessions.empty(); }));
    EXPECT_EQ(events, QStringList({"closed", "authenticated"}));
    EXPECT_TRUE(auth.account(id)->providers.contains("google"));
    EXPECT_EQ(sessions.front(), (HQXAuthSession{link.token, {id, "an@vi.du"}}));

    // The passkey is enrolled for the signed-in user, not a made-up one.
    sessions.clear();
    open(Kind::methods, link);
    coordinator->registrationAnswers.push_back(kRegistration);
    click("quickPasskeyButton");
    ASSERT_TRUE(waitUntil([&] { return !sessions.empty(); }));
    EXPECT_EQ(coordinator->calls.last(), "register localhost cmVnaXN0ZXI an@vi.du");
    EXPECT_EQ(sessions.front().user.id, id);
    EXPECT_EQ(auth.account(id)->passkeys.size(), 1u);
    EXPECT_TRUE(prompted(id));

    // The e-mail page has no password link while linking.
    open(Kind::emailEntry, link);
    EXPECT_EQ(button("passwordLink"), nullptr);
}

} // namespace
} // namespace hqxauthkit
