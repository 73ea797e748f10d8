/*
 * Checks the value types for users, sessions, passkeys, sign-in methods and flow steps. One part
 * covers what they work out themselves: whether an address marks a passkey-only account, and when
 * two flow steps are equal. The rest covers their JSON form, first by writing records and reading
 * them back, then by reading texts that break one rule at a time. Equality of the records matters
 * to both, since the round trips compare whole values.
 */
#include "HQXAuthKit/AuthModels.h"
#include "HQXAuthKit/AuthServiceConstants.h"
#include "HQXAuthKit/HQXAuthFlowStep.h"

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"

#include <gtest/gtest.h>

using namespace hqxauthkit;
namespace fj = foundation::json;
using nlohmann::json;

namespace {

TEST(AuthModelsTest, PasskeyOnlyAccountsByTheirPlaceholderDomain) {
    struct Case {
        const char *name;
        QString email;
        bool anonymous;
    };
    const QString domain = kPasskeyPlaceholderDomain;
    // The address has to end in "@" plus the domain, in the same letter case. "x@mail." followed
    // by the domain does end in the domain, but what stands before it is a dot, so it counts as a
    // real address.
    const std::vector<Case> cases{
        {"placeholder domain", QStringLiteral("temp-7@") + domain, true},
        {"other letter case", QStringLiteral("temp-7@") + domain.toUpper(), false},
        {"domain without @", QStringLiteral("temp-7.") + domain, false},
        {"sub-domain of it", QStringLiteral("x@mail.") + domain, false},
        {"real address", QStringLiteral("lan@example.org"), false},
        {"empty", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HQXAuthUser user{QStringLiteral("u1"), c.email};
        EXPECT_EQ(user.isAnonymousPasskey(), c.anonymous);
        // A passkey-only user has no address to show. An empty address is not a placeholder, so it
        // is shown as an empty text and not as absent.
        EXPECT_EQ(user.displayEmail(), c.anonymous ? std::nullopt : std::optional(c.email));
    }
}

TEST(AuthModelsTest, FlowStepsCompareCaseAndSession) {
    const HQXAuthSession a{"t1", {"u1", "a@x.org"}};
    // Same user as in the first session but another token, which is enough to make two save
    // prompts differ.
    const HQXAuthSession tokenOnly{"t2", {"u1", "a@x.org"}};
    using Kind = HQXAuthFlowStep::Kind;
    EXPECT_EQ(HQXAuthFlowStep::passkeySavePrompt(a), HQXAuthFlowStep::passkeySavePrompt(a));
    EXPECT_NE(HQXAuthFlowStep::passkeySavePrompt(a), HQXAuthFlowStep::passkeySavePrompt(tokenOnly));
    EXPECT_EQ(HQXAuthFlowStep::of(Kind::emailCode), HQXAuthFlowStep::of(Kind::emailCode));
    EXPECT_NE(HQXAuthFlowStep::of(Kind::methods), HQXAuthFlowStep::of(Kind::emailEntry));
    EXPECT_NE(HQXAuthFlowStep::passkeySavePrompt(a), HQXAuthFlowStep::of(Kind::methods));
}

// Each record written and read back, and the exact members it writes.
TEST(AuthModelsTest, RecordsWriteTheirMembersAndReadBack) {
    const HQXPasskeyRecord bare{"cred-1", std::nullopt, 1704067200, std::nullopt};
    // The label has letters outside ASCII, so the round trip covers the conversion between QString
    // and the UTF-8 of the JSON text as well.
    const HQXPasskeyRecord full{"cred-2", QStringLiteral("Máy tính"), 5, 9};
    // The provider appears twice on purpose: the list is written and read as it stands, without
    // merging duplicates.
    const HQXAuthMethodsSummary summary{
        "lan@example.org", false, true, {"google", "google"}, {bare, full}};
    const HQXAuthSession session{"tok", {"u1", "lan@example.org"}};
    HQXPasskeyChallenge challenge{"a=1; b=2", "Y2g", "example.org", QStringLiteral("h-1")};

    // The whole object is compared, so an absent label or last use must be left out; writing it as
    // null would fail here.
    EXPECT_EQ(fj::write(bare),
              json::parse(R"({"credential_id":"cred-1","created_at":1704067200})"));
    EXPECT_EQ(fj::write(full), json::parse(R"({"credential_id":"cred-2","label":"Máy tính",
                                               "created_at":5,"last_used_at":9})"));
    EXPECT_EQ(fj::write(session),
              json::parse(R"({"token":"tok","user":{"id":"u1","email":"lan@example.org"}})"));
    EXPECT_EQ(fj::write(summary)["providers"], json::parse(R"(["google","google"])"));
    EXPECT_EQ(fj::write(summary)["has_password"], true);
    // The user handle has no member.
    EXPECT_EQ(
        fj::write(challenge),
        json::parse(R"({"challenge_id":"a=1; b=2","challenge":"Y2g","rp_id":"example.org"})"));

    EXPECT_EQ(fj::decode<HQXPasskeyRecord>(fj::write(bare)).value(), bare);
    EXPECT_EQ(fj::decode<HQXPasskeyRecord>(fj::write(full)).value(), full);
    EXPECT_EQ(fj::decode<HQXAuthMethodsSummary>(fj::write(summary)).value(), summary);
    EXPECT_EQ(fj::decode<HQXAuthSession>(fj::write(session)).value(), session);
    // Since the handle is not written, it cannot come back from the JSON. It is cleared first, or
    // the original would still hold "h-1" and differ from what was read.
    challenge.userHandle.reset();
    EXPECT_EQ(fj::decode<HQXPasskeyChallenge>(fj::write(challenge)).value(), challenge);
}

TEST(AuthModelsTest, ReadingRules) {
    struct Case {
        const char *name;
        std::function<bool(std::string_view)> reads;
        const char *text;
        bool ok;
    };
    // The argument serves just to name the type to read. The lambda it returns hides that type
    // behind a common signature, so readers for different records fit in one table.
    auto as = [](auto tag) {
        using T = decltype(tag);
        return [](std::string_view text) { return fj::decodeText<T>(text).has_value(); };
    };
    const auto user = as(HQXAuthUser{});
    const auto passkey = as(HQXPasskeyRecord{});
    const auto summary = as(HQXAuthMethodsSummary{});
    const auto challenge = as(HQXPasskeyChallenge{});
    const auto session = as(HQXAuthSession{});
    // Unknown members are ignored, and null in an optional member reads like a missing one. A
    // required member that is missing fails the read, and so does a value of another type: 5 is
    // not turned into text, "1" and 1.5 do not become a whole number, and 0 is not false. One bad
    // passkey fails the whole summary.
    const std::vector<Case> cases{
        {"user with unknown members", user, R"({"id":"u","email":"e","name":"x"})", true},
        {"user without email", user, R"({"id":"u"})", false},
        {"user id a number", user, R"({"id":5,"email":"e"})", false},
        {"session without user", session, R"({"token":"t"})", false},
        {"passkey null label and last use", passkey,
         R"({"credential_id":"c","label":null,"created_at":1,"last_used_at":null})", true},
        {"passkey created_at as text", passkey, R"({"credential_id":"c","created_at":"1"})", false},
        {"passkey created_at fractional", passkey, R"({"credential_id":"c","created_at":1.5})",
         false},
        {"summary without has_password", summary,
         R"({"email":"e","is_anonymous":false,"providers":[],"passkeys":[]})", false},
        {"summary with a bad passkey", summary,
         R"({"email":"e","is_anonymous":false,"has_password":true,"providers":[],
             "passkeys":[{"credential_id":"c"}]})",
         false},
        {"summary is_anonymous as 0", summary,
         R"({"email":"e","is_anonymous":0,"has_password":true,"providers":[],"passkeys":[]})",
         false},
        {"challenge without rp_id", challenge, R"({"challenge_id":"","challenge":"c"})", false},
        {"not JSON", user, R"({"id":"u",)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reads(c.text), c.ok);
    }

    // The table tells whether a read succeeds but not what it yields. Here a null label and a
    // missing last use both have to end up as std::nullopt.
    const auto decoded = fj::decodeText<HQXPasskeyRecord>(
        std::string_view(R"({"credential_id":"c","label":null,"created_at":3})"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->label, std::nullopt);
    EXPECT_EQ(decoded->lastUsedAt, std::nullopt);
    // A failed read reports the JSON reader's own error.
    const auto failed = fj::decodeText<HQXAuthUser>(std::string_view(R"({"id":"u"})"));
    ASSERT_FALSE(failed);
    // The pointer form of any_cast gives null when the detail has another type, so a wrong error
    // fails this check without throwing.
    EXPECT_NE(std::any_cast<fj::ReadError>(&failed.error().detail), nullptr);
}

} // namespace
