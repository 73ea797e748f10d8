/*
 * Checks what a configuration derives from its constructor arguments, and the replaceable
 * process-wide check that picks English or Vietnamese texts. The configuration cases go through
 * one helper that fixes the arguments no case varies, then read the derived values back. The
 * localization cases change state that outlives a test, namely the provider and Qt's default
 * locale, so they save the provider first and put it back at the end.
 */
#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/AuthServiceConstants.h"
#include "HQXAuthKit/HQXAuthConfiguration.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace hqxauthkit;

namespace {

// The fixed arguments are read back by the tests below. The three flags are true, false, true, so
// mixing up two neighbouring ones shows in the benefit summary test.
HQXAuthConfiguration configuration(
    QUrl base, std::optional<QString> rp, std::optional<QString> google,
    std::optional<QString> platform = std::nullopt,
    std::function<bool()> english = [] { return false; }) {
    return HQXAuthConfiguration(QStringLiteral("Quenwick"), std::move(base), std::move(rp),
                                std::move(google), QStringLiteral("2024-05"), std::move(platform),
                                QStringLiteral("Lưu tiến độ"), QStringLiteral("Keep progress"),
                                true, false, true, std::move(english));
}

TEST(HQXAuthConfigurationTest, GoogleCallbackSchemeAndRedirect) {
    struct Case {
        const char *name;
        std::optional<QString> clientID;
        std::optional<QString> stored;
        std::optional<QString> scheme;
    };
    const QString id = QStringLiteral("123-abc.apps.googleusercontent.com");
    // The pieces between the dots in reverse order: 123-abc, apps, googleusercontent, com become
    // com, googleusercontent, apps, 123-abc.
    const QString reversed = QStringLiteral("com.googleusercontent.apps.123-abc");
    // The stored ID and the scheme follow different rules. Trimming changes the stored ID, and an
    // ID with nothing left counts as absent. Dropping an empty piece affects the scheme alone: the
    // double dot stays in the stored ID. With three pieces, as in a.b.c, the ID is kept but yields
    // no scheme, while four and five pieces do.
    const std::vector<Case> cases{
        {"four pieces", id, id, reversed},
        {"empty piece dropped", QStringLiteral("123-abc..apps.googleusercontent.com"),
         QStringLiteral("123-abc..apps.googleusercontent.com"), reversed},
        {"surrounding white space trimmed", QStringLiteral("  \n") + id + QStringLiteral("\t\n"),
         id, reversed},
        {"three pieces", QStringLiteral("a.b.c"), QStringLiteral("a.b.c"), std::nullopt},
        {"only white space", QStringLiteral(" \n \r\n "), std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt, std::nullopt},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"five pieces", QStringLiteral("e.d.c.b.a"), QStringLiteral("e.d.c.b.a"),
         QStringLiteral("a.b.c.d.e")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto config = configuration(QUrl("https://auth.example.org"), {}, c.clientID);
        EXPECT_EQ(config.googleClientID(), c.stored);
        EXPECT_EQ(config.googleCallbackScheme(), c.scheme);
        // Without a scheme there has to be no redirect at all, not a text that starts with the
        // colon.
        if (c.scheme)
            EXPECT_EQ(config.googleRedirectURI(), *c.scheme + QStringLiteral(":/oauth2redirect"));
        else
            EXPECT_EQ(config.googleRedirectURI(), std::nullopt);
    }
}

TEST(HQXAuthConfigurationTest, RelyingPartyAndPlatformDefaults) {
    struct Case {
        const char *name;
        QUrl base;
        std::optional<QString> rp;
        std::optional<QString> platform;
        QString expectedRp;
        QString expectedPlatform;
    };
    const std::vector<Case> cases{
        {"host of the base without port or path", QUrl("https://auth.example.org:8443/v2/x"),
         std::nullopt, std::nullopt, "auth.example.org", "linux"},
        {"base without host", QUrl("file:///tmp/x"), std::nullopt, std::nullopt,
         kDefaultRelyingPartyHost, "linux"},
        {"given relying party kept", QUrl("https://auth.example.org"), QStringLiteral("rp.test"),
         QStringLiteral("linux-arm"), "rp.test", "linux-arm"},
        {"empty platform stays empty", QUrl("https://auth.example.org"), std::nullopt, QString(),
         "auth.example.org", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An absent platform and an empty one differ: std::nullopt becomes "linux", while
        // QString() is a given value and is kept.
        const auto config = configuration(c.base, c.rp, std::nullopt, c.platform);
        EXPECT_EQ(config.relyingPartyIdentifier(), c.expectedRp);
        EXPECT_EQ(config.platform(), c.expectedPlatform);
        // Taking the host from the base must not alter it; port and path are still there when it
        // is read back.
        EXPECT_EQ(config.baseURL(), c.base);
        EXPECT_EQ(config.consentVersion(), "2024-05");
    }
}

TEST(HQXAuthConfigurationTest, BenefitSummaryFollowsTheCallableAtEachRead) {
    // The configuration holds its own callable, so the flag sits behind a shared pointer: the test
    // can still change it after construction, and it lives as long as the callable does.
    auto english = std::make_shared<std::atomic<bool>>(false);
    const auto config = configuration(QUrl("https://auth.example.org"), {}, {}, {},
                                      [english] { return english->load(); });
    EXPECT_EQ(config.localizedBenefitSummary(), "Lưu tiến độ");
    *english = true;
    // The configuration is const and was not rebuilt, so a summary chosen once in the constructor
    // would still be the Vietnamese one here.
    EXPECT_EQ(config.localizedBenefitSummary(), "Keep progress");
    EXPECT_TRUE(config.enablePasskeyAutoPrompt());
    EXPECT_FALSE(config.enableAnonymousPasskey());
    EXPECT_TRUE(config.offerPasskeyAfterLogin());
}

TEST(AuthLocalizationTest, ProviderStartsFromTheLocaleAndIsReplaceable) {
    const auto saved = AuthLocalization::isEnglishProvider();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Setting the provider that was just read shows that the getter's result can go straight back
    // into the setter, which is what the restore at the end relies on.
    AuthLocalization::setIsEnglishProvider(saved);
    // The first provider reads the locale at each call.
    EXPECT_TRUE(AuthLocalization::isEnglish());
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    EXPECT_FALSE(AuthLocalization::isEnglish());
    // Qt gives the C locale a language value of its own, separate from English, so it does not
    // count as English.
    QLocale::setDefault(QLocale::c());
    EXPECT_FALSE(AuthLocalization::isEnglish());

    AuthLocalization::setIsEnglishProvider([] { return true; });
    EXPECT_TRUE(AuthLocalization::isEnglish());
    // A null provider is accepted, and isEnglish can still be called afterwards. The default
    // locale is still C at this point.
    AuthLocalization::setIsEnglishProvider(nullptr);
    EXPECT_FALSE(AuthLocalization::isEnglish());
    // Both settings hold for the whole process; left changed, they would decide the language in
    // tests that run later.
    AuthLocalization::setIsEnglishProvider(saved);
    QLocale::setDefault(QLocale::system());
}

// Threads 0 and 2 each replace the provider 2000 times while threads 1 and 3 call it. How often
// English is read depends on the scheduling, so that count is not checked.
TEST(AuthLocalizationTest, ProviderIsSafeToReadAndReplaceFromManyThreads) {
    const auto saved = AuthLocalization::isEnglishProvider();
    std::atomic<int> englishReads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &englishReads] {
            for (int i = 0; i < 2000; ++i) {
                if (t % 2 == 0)
                    AuthLocalization::setIsEnglishProvider([i] { return i % 2 == 0; });
                else if (AuthLocalization::isEnglish())
                    ++englishReads;
            }
        });
    }
    // The threads must end before the last provider is set, or a late writer could replace it
    // ahead of the check. They also hold a reference to the local counter.
    for (auto &thread : threads)
        thread.join();
    AuthLocalization::setIsEnglishProvider([] { return true; });
    EXPECT_TRUE(AuthLocalization::isEnglish());
    AuthLocalization::setIsEnglishProvider(saved);
}

} // namespace
