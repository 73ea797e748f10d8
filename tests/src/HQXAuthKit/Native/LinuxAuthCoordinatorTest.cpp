/*
 * Drives the Linux coordinator on its own, mostly through Google sign-in, with no store or token
 * exchange behind it. A sign-in hands its authorization URL to FakeBrowser, which records it; the
 * test reads the state and the redirect address out of that URL and visits the loopback port, and
 * the return settles the future with a payload or a failure code. Network steps need the event
 * loop, so tests wait through settled or statusOf. Where a failure must come at once, the future
 * is checked without any wait.
 */
#include "HQXAuthKit/LinuxAuthCoordinator.h"
#include "HQXAuthKit/AuthCryptoHelpers.h"
#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/BrowserWaitDialog.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace hqxauthkit;

namespace {

// The "+" is there for the encoding check: it must leave as %2B in the raw URL and still read back
// as "+" once decoded.
const QString kClientID = QStringLiteral("1234-ab+c.apps.googleusercontent.com");

// Stands in for the system browser: keeps every URL it is asked to open and, when told, comes
// back to the program's loopback address as the browser does once the user has signed in.
class FakeBrowser {
public:
    // Read at each call of the opener, so a test can change it after the coordinator has been
    // built.
    bool opens = true;
    std::vector<QUrl> opened;

    // The returned function points back to this object, which therefore must stay in place and
    // outlive any coordinator that holds it.
    LinuxAuthCoordinator::URLOpener opener() {
        return [this](const QUrl &url) {
            // Recorded even when the opening is reported as failed, so that a test can still find
            // the port that was used.
            opened.push_back(url);
            return opens;
        };
    }

    // `index` counts the sign-ins that reached the browser, from 0. An index that was never opened
    // throws, hence the size checks in the tests.
    QUrlQuery request(std::size_t index = 0) const { return QUrlQuery(opened.at(index)); }
    QString sent(const QString &name, std::size_t index = 0) const {
        return request(index).queryItemValue(name, QUrl::FullyDecoded);
    }
    QUrl redirectURI(std::size_t index = 0) const { return QUrl(sent("redirect_uri", index)); }

    // A GET of the loopback `path` with `query` (sent as it stands); finishes by itself.
    QNetworkReply *visit(const QString &path, const QString &query, std::size_t index = 0) {
        // Starting from the redirect address keeps the port of that sign-in, while the path can be
        // swapped to try others on the same listener.
        QUrl url = redirectURI(index);
        url.setPath(path);
        // A null query sends no "?" at all, which differs from an empty one. Strict mode keeps
        // escapes such as %2F as the test wrote them.
        if (!query.isNull())
            url.setQuery(query, QUrl::StrictMode);
        return network_.get(QNetworkRequest(url));
    }
    QNetworkReply *comeBack(const QString &query, std::size_t index = 0) {
        return visit(QStringLiteral("/oauth2redirect"), query, index);
    }

private:
    // Replies are children of the manager that made them, so the tests hold plain pointers and do
    // not delete them.
    QNetworkAccessManager network_;
};

// Waits for the reply to finish before reading the status; a reply that got no HTTP answer has no
// such attribute and gives 0.
int statusOf(QNetworkReply *reply) {
    EXPECT_TRUE(testsupport::waitUntil([reply] { return reply->isFinished(); }));
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The kernel completes a loopback connection as long as something listens, even before it is
// accepted, so this works without turning the event loop. A closed port refuses the connection and
// gives false.
bool portAccepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

// Runs the event loop until the sign-in has ended.
template <class T> foundation::Result<T> settled(const AuthFuture<T> &future) {
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }, 10000));
    return resultOf(future);
}

// Does not wait: meant for futures that have already finished.
template <class T> QString codeOf(const AuthFuture<T> &future) {
    return failureCode(resultOf(future));
}

class LinuxAuthCoordinatorTest : public ::testing::Test {
protected:
    // The language provider is shared by the whole process. Some tests replace it, so it is kept
    // here and put back afterwards, or the next test would run in their language.
    void SetUp() override { savedLanguage = AuthLocalization::isEnglishProvider(); }
    void TearDown() override { AuthLocalization::setIsEnglishProvider(savedLanguage); }

    // Passes a redirect with a custom scheme, yet the browser is sent a loopback address; only the
    // client ID given here shows up in the checked URL.
    AuthFuture<GoogleAuthorizationPayload> signIn() {
        return coordinator.performGoogleSignIn(kClientID, "a.b.c.d:/oauth2redirect", "a.b.c.d");
    }

    std::function<bool()> savedLanguage;
    // Declared before the coordinator, whose opener points to it, and so destroyed after it.
    FakeBrowser browser;
    LinuxAuthCoordinator coordinator{browser.opener()};
};

TEST_F(LinuxAuthCoordinatorTest, GoogleSignInThroughTheBrowserAndTheLoopback) {
    QWidget host;
    host.show();
    host.activateWindow();
    // The dialog takes the active window as its parent. Without this wait the parent check below
    // would depend on how fast the window system is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    auto future = signIn();
    ASSERT_EQ(browser.opened.size(), 1u);
    const QUrl &url = browser.opened[0];
    EXPECT_EQ(url.toString(QUrl::RemoveQuery),
              QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));

    QStringList names;
    for (const auto &[name, value] : browser.request().queryItems())
        names << name;
    // QUrlQuery keeps the order of its items, so this comparison also fails on an extra, repeated
    // or moved parameter.
    EXPECT_EQ(names,
              QStringList({"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                           "code_challenge_method", "state", "nonce", "prompt"}));
    EXPECT_EQ(browser.sent("client_id"), kClientID);
    // The port is chosen at run time and may be any number; the host must be the literal address,
    // not "localhost".
    EXPECT_TRUE(QRegularExpression("^http://127\\.0\\.0\\.1:[0-9]+/oauth2redirect$")
                    .match(browser.sent("redirect_uri"))
                    .hasMatch())
        << browser.sent("redirect_uri").toStdString();
    EXPECT_EQ(browser.sent("response_type"), "code");
    EXPECT_EQ(browser.sent("scope"), "openid email profile");
    EXPECT_EQ(browser.sent("code_challenge_method"), "S256");
    EXPECT_EQ(browser.sent("state").size(), 22);
    EXPECT_EQ(browser.sent("nonce").size(), 22);
    EXPECT_EQ(browser.sent("prompt"), "select_account");
    // Percent-encoded, so that a "+" is not read as a space.
    const QString raw = url.query(QUrl::FullyEncoded);
    EXPECT_TRUE(raw.contains("client_id=1234-ab%2Bc.apps.googleusercontent.com"))
        << raw.toStdString();
    EXPECT_TRUE(raw.contains("scope=openid%20email%20profile")) << raw.toStdString();

    // The browser wait shows over the active window until the browser comes back.
    auto *dialog = coordinator.waitingDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Window-modal blocks input to this parent window and not to the whole program.
    EXPECT_EQ(dialog->parentWidget(), &host);

    // The code is sent escaped and must be decoded exactly once: "4%2F0AbC-d" arrives as
    // "4/0AbC-d".
    auto *reply = browser.comeBack("state=" + browser.sent("state") + "&code=4%2F0AbC-d");
    const auto result = settled(future);
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(result->code, "4/0AbC-d");
    // Within the 43 to 128 characters that PKCE allows for a verifier.
    EXPECT_EQ(result->codeVerifier.size(), 64);
    EXPECT_EQ(AuthCryptoHelpers::pkceChallenge(result->codeVerifier),
              browser.sent("code_challenge"));
    EXPECT_EQ(result->redirectURI, browser.sent("redirect_uri"));
    EXPECT_EQ(result->clientID, kClientID);
    // The nonce goes to the browser as it is, not hashed, so the payload must hold the very same
    // string.
    EXPECT_EQ(result->rawNonce, browser.sent("nonce"));

    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_TRUE(reply->readAll().contains("<html"));
    EXPECT_EQ(coordinator.waitingDialog(), nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !dialog->isVisible(); }));
    // The listener serves a single sign-in, so its port is closed once the return has been taken.
    EXPECT_FALSE(portAccepts(browser.redirectURI().port()));
}

TEST_F(LinuxAuthCoordinatorTest, TheReturnNeedsTheSentStateAndACode) {
    // The state decides whether the wait ends, and the code decides how. With the right state the
    // future finishes, as signedIn or, when there is no usable code, as failed. With any other
    // state the return is refused and the future stays pending.
    enum class Outcome { signedIn, failed, refused };
    struct Case {
        const char *name;
        QString query; // "STATE" stands for the state sent
        Outcome outcome;
    };
    // Where a name is repeated its first value counts. So "state=STATE&state=other" signs in,
    // while "state=other&state=STATE" is refused although the right state is in it.
    const std::vector<Case> cases{
        {"state and code", "state=STATE&code=abc", Outcome::signedIn},
        {"code before state", "code=abc&state=STATE", Outcome::signedIn},
        {"first state counts", "state=STATE&state=other&code=abc", Outcome::signedIn},
        {"no code", "state=STATE", Outcome::failed},
        {"empty code", "state=STATE&code=", Outcome::failed},
        {"the user declined", "error=access_denied&state=STATE", Outcome::failed},
        // Without the state sent the return is not this sign-in's: refused, the wait goes on.
        {"another state", "state=other&code=abc", Outcome::refused},
        {"no state", "code=abc", Outcome::refused},
        {"empty state", "state=&code=abc", Outcome::refused},
        {"state without a value", "state&code=abc", Outcome::refused},
        {"right state second", "state=other&state=STATE&code=abc", Outcome::refused},
        {"no query", QString(), Outcome::refused},
    };
    // One coordinator for all: each sign-in starts afresh.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        auto future = signIn();
        // Each sign-in opens one URL, so case `i` finds its state and port at index `i`.
        ASSERT_EQ(browser.opened.size(), i + 1);
        QString query = c.query;
        // The replacement is case-sensitive and leaves the parameter name "state" alone. A null
        // query has nothing to replace and stays null, so that case is still sent without "?".
        query.replace("STATE", browser.sent("state", i));
        auto *reply = browser.comeBack(query, i);
        if (c.outcome == Outcome::refused) {
            EXPECT_EQ(statusOf(reply), 400);
            EXPECT_FALSE(future.isFinished());
            // The real return still ends the wait.
            reply = browser.comeBack("state=" + browser.sent("state", i) + "&code=real", i);
        }
        const auto result = settled(future);
        if (c.outcome == Outcome::failed) {
            EXPECT_EQ(failureCode(result), "invalid_google_code");
        } else {
            ASSERT_TRUE(result.has_value());
            // "real" shows that nothing was kept from the refused return, most of which carried
            // the code "abc".
            EXPECT_EQ(result->code, c.outcome == Outcome::signedIn ? "abc" : "real");
        }
        // A failed sign-in gets 200 as well: its return had the right state and ended the wait,
        // and only the code was missing.
        EXPECT_EQ(statusOf(reply), 200);
    }
}

TEST_F(LinuxAuthCoordinatorTest, OtherRequestsGetNotFoundAndTheWaitGoesOn) {
    auto future = signIn();
    ASSERT_EQ(browser.opened.size(), 1u);
    const QString good = "state=" + browser.sent("state") + "&code=abc";
    EXPECT_EQ(statusOf(browser.visit("/favicon.ico", QString())), 404);
    // The path must match as a whole, not just at its start, and a correct state and code do not
    // make up for a wrong path.
    EXPECT_EQ(statusOf(browser.visit("/oauth2redirect-other", good)), 404);
    EXPECT_EQ(statusOf(browser.visit("/", good)), 404);
    // Leaves time for a late effect of those visits to show before the wait is checked to be still
    // on.
    testsupport::settle(100);
    EXPECT_FALSE(future.isFinished());
    EXPECT_NE(coordinator.waitingDialog(), nullptr);

    auto *reply = browser.comeBack(good);
    const auto result = settled(future);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, "abc");
    EXPECT_EQ(statusOf(reply), 200);
}

TEST_F(LinuxAuthCoordinatorTest, CancelEndsTheWaitAndClosesTheListener) {
    // With English off, the dialog's button must carry the Vietnamese label checked below.
    AuthLocalization::setIsEnglishProvider([] { return false; });
    auto future = signIn();
    auto *dialog = qobject_cast<BrowserWaitDialog *>(coordinator.waitingDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cancelButton()->text(), QString::fromUtf8("Huỷ"));
    const quint16 port = browser.redirectURI().port();
    // Shows that the port was open during the wait; otherwise finding it closed at the end would
    // prove nothing.
    EXPECT_TRUE(portAccepts(port));

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    EXPECT_EQ(codeOf(future), "cancelled");
    EXPECT_EQ(coordinator.waitingDialog(), nullptr);
    EXPECT_FALSE(portAccepts(port));
}

TEST_F(LinuxAuthCoordinatorTest, TheWaitEndsCancelledWithItsWindow) {
    // Held by pointer so that the test can destroy the window in the middle of the wait.
    auto host = std::make_unique<QWidget>();
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    auto future = signIn();
    ASSERT_NE(coordinator.waitingDialog(), nullptr);
    ASSERT_EQ(coordinator.waitingDialog()->parentWidget(), host.get());

    // The dialog is a child of this window and is deleted along with it. The future must be
    // finished when reset returns, with no turn of the event loop, so nobody is left waiting on a
    // dialog that no longer exists.
    host.reset();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(codeOf(future), "cancelled");
    EXPECT_EQ(coordinator.waitingDialog(), nullptr);
}

TEST_F(LinuxAuthCoordinatorTest, TheWaitSpeaksTheKitsLanguage) {
    AuthLocalization::setIsEnglishProvider([] { return true; });
    auto future = signIn();
    auto *dialog = qobject_cast<BrowserWaitDialog *>(coordinator.waitingDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
    const auto *text = dialog->findChild<QLabel *>("browserWaitText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith("Finish signing in")) << text->text().toStdString();

    auto *reply = browser.comeBack("state=" + browser.sent("state") + "&code=abc");
    // Only the end of the wait matters here; the result itself is not looked at.
    settled(future);
    EXPECT_EQ(statusOf(reply), 200);
    // The page shown in the browser follows the same language setting as the dialog.
    EXPECT_TRUE(reply->readAll().contains("lang=\"en\""));
}

TEST_F(LinuxAuthCoordinatorTest, ABrowserThatDoesNotOpenFailsAtOnce) {
    browser.opens = false;
    auto future = signIn();
    // No wait here: the failure has to be there when performGoogleSignIn returns.
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(codeOf(future), "invalid_google_code");
    EXPECT_EQ(coordinator.waitingDialog(), nullptr);
    ASSERT_EQ(browser.opened.size(), 1u);
    // The listener is already up when the browser is called, because the URL carries its port. A
    // failed opening therefore has to close it again.
    EXPECT_FALSE(portAccepts(browser.redirectURI().port()));
}

TEST_F(LinuxAuthCoordinatorTest, ASecondSignInWhileOneWaitsIsRefused) {
    auto first = signIn();
    // The newcomer is turned away with "cancelled" and the sign-in already waiting keeps its
    // dialog and port, as its return below shows.
    auto second = signIn();
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(codeOf(second), "cancelled");
    ASSERT_EQ(browser.opened.size(), 1u); // the second never opened the browser

    browser.comeBack("state=" + browser.sent("state") + "&code=first");
    const auto result = settled(first);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, "first");
}

TEST_F(LinuxAuthCoordinatorTest, AFailingRandomSourceFailsBeforeTheBrowserOpens) {
    int draws = 0;
    // Draws 1 and 2 go on to the system source; at draw 3 the count test is false, so the source
    // reports failure without filling `out`.
    LinuxAuthCoordinator failing(browser.opener(), [&draws](std::span<std::uint8_t> out) {
        // The verifier and the state are drawn; the nonce is not.
        return ++draws < 3 && AuthCryptoHelpers::systemRandom()(out);
    });
    auto future = failing.performGoogleSignIn(kClientID, "a.b.c.d:/oauth2redirect", "a.b.c.d");
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(codeOf(future), "random_unavailable");
    EXPECT_EQ(HQXAuthError::of(resultOf(future).error())->status, 0);
    // All random values are drawn before the URL is opened, so a failure leaves no browser page
    // and no dialog behind.
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_EQ(failing.waitingDialog(), nullptr);
}

TEST_F(LinuxAuthCoordinatorTest, ACoordinatorGoneWhileWaitingEndsTheWaitCancelled) {
    auto owned = std::make_unique<LinuxAuthCoordinator>(browser.opener());
    auto future = owned->performGoogleSignIn(kClientID, "a.b.c.d:/oauth2redirect", "a.b.c.d");
    ASSERT_EQ(browser.opened.size(), 1u);
    // Destroying the coordinator must itself finish the future and close the port; afterwards
    // nothing would be left to do either.
    owned.reset();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(codeOf(future), "cancelled");
    EXPECT_FALSE(portAccepts(browser.redirectURI().port()));
}

TEST_F(LinuxAuthCoordinatorTest, TheEndpointIsASettingAndMustBeHttps) {
    // The application's default settings, the same ones the coordinator reads its endpoint from.
    QSettings settings;
    struct Case {
        const char *name;
        QString setting;
        QString endpoint;
    };
    const QString google = "https://accounts.google.com/o/oauth2/v2/auth";
    const std::vector<Case> cases{
        {"unset", QString(), google},
        {"https", "https://auth.example.test/authorize", "https://auth.example.test/authorize"},
        {"plain http", "http://auth.example.test/authorize", google},
        {"not a URL", "auth example", google},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null setting stands for a missing key, so the key is removed rather than stored with
        // an empty value.
        if (c.setting.isNull())
            settings.remove(LinuxAuthCoordinator::kAuthorizationURLKey);
        else
            settings.setValue(LinuxAuthCoordinator::kAuthorizationURLKey, c.setting);
        // The setting is read again at each call, so every case takes effect without building a
        // new coordinator. Anything but a valid https address falls back to Google's.
        EXPECT_EQ(LinuxAuthCoordinator::authorizationEndpoint(), QUrl(c.endpoint));
    }
    // The loop left an unusable value behind. This one checks that a whole sign-in uses the
    // setting, not just the lookup function.
    settings.setValue(LinuxAuthCoordinator::kAuthorizationURLKey,
                      "https://auth.example.test/authorize");
    auto future = signIn();
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].toString(QUrl::RemoveQuery), "https://auth.example.test/authorize");
    // Stored settings outlive the test; a key left here would send other sign-ins to this address.
    settings.remove(LinuxAuthCoordinator::kAuthorizationURLKey);
}

TEST_F(LinuxAuthCoordinatorTest, AppleAndPasskeysAreUnavailable) {
    EXPECT_FALSE(coordinator.appleAvailable());
    EXPECT_FALSE(coordinator.passkeysAvailable());
    EXPECT_EQ(codeOf(coordinator.performAppleSignIn()), "unavailable");

    // The "-" belongs to the URL-safe alphabet only. Six characters hold 36 bits, enough for 4
    // bytes, and would need "==" if padding were required. The "*" in the other string is in
    // neither alphabet.
    const QString good = "3q2-7w"; // base64url, no padding
    const QString bad = "not*base64";
    EXPECT_EQ(codeOf(coordinator.registerPasskey("example.test", good, "user", "name")),
              "unavailable");
    // The challenge is checked before availability, so a malformed one is reported as such even
    // though passkeys cannot be used here.
    EXPECT_EQ(codeOf(coordinator.registerPasskey("example.test", bad, "user", "name")),
              "invalid_challenge");

    struct Case {
        const char *name;
        QString challenge;
        bool preferImmediate;
        QString code; // empty: succeeds with nothing
    };
    // With `preferImmediate` a valid challenge succeeds with an empty optional, so a silent
    // attempt raises no error; without it the answer is "unavailable". A bad challenge fails
    // either way.
    const std::vector<Case> cases{
        {"silent attempt", good, true, QString()},
        {"asked for", good, false, "unavailable"},
        {"bad challenge, silent", bad, true, "invalid_challenge"},
        {"bad challenge, asked for", bad, false, "invalid_challenge"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = resultOf(
            coordinator.authenticatePasskey("example.test", c.challenge, c.preferImmediate));
        if (c.code.isEmpty()) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, std::nullopt);
        } else {
            EXPECT_EQ(failureCode(result), c.code);
            EXPECT_EQ(HQXAuthError::of(result.error())->status, 0);
        }
    }
    EXPECT_TRUE(browser.opened.empty());
}

TEST(PlatformAuthCoordinatorTest, IsTheLinuxOne) {
    auto coordinator = makePlatformAuthCoordinator();
    // The cast is null for another type as well as for no coordinator at all, so one check covers
    // both.
    EXPECT_NE(dynamic_cast<LinuxAuthCoordinator *>(coordinator.get()), nullptr);
}

} // namespace
