/*
 * Checks the rules behind the sign-in sheet and then the controller that keeps its current step
 * and typed fields. The rules are free functions fed with plain values, while each controller test
 * builds its own controller and drives it through setters, appear(), back() and codeSent(). Time
 * enters as a millisecond number, so the resend wait is tested without sleeping. Expected texts
 * are Vietnamese literals, which hold only because the shared fixture picks that language before
 * each test.
 */
#include "HQXAuthKit/AuthSheetController.h"
#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/AuthSheetRules.h"

#include <gtest/gtest.h>

namespace hqxauthkit {
namespace {

namespace Rules = AuthSheetRules;
using Kind = HQXAuthFlowStep::Kind;

// The language comes from a static setter, not from a controller, so it has to be set before a
// test compares any text. Both suite names below are aliases of this one fixture.
struct Vietnamese : ::testing::Test {
    void SetUp() override {
        AuthLocalization::setIsEnglishProvider([] { return false; });
    }
};

using AuthSheetRulesTest = Vietnamese;
using AuthSheetControllerTest = Vietnamese;

TEST_F(AuthSheetRulesTest, EmailShape) {
    const std::pair<QString, bool> cases[] = {
        {"a@b.c", true},                          // five characters with "@" and "."
        {"a@b.", false},                          // one character less
        {"abcdef@example", false},                // no "."
        {"a.b@c", true},                          // "." before "@" is fine
        {"  a@b.c \n", true},                     // trimmed first
        {"@@..@", true},                          // nothing else is tested
        {"ạ@ệ.ố", true},                          // characters, not bytes
        {QString::fromUtf8("e\u0301@b.c"), true}, // a combining mark makes one character
        {QString::fromUtf8("e\u0301@b."), false},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Rules::looksLikeEmail(text), expected);
    }
    // Lower-casing covers the part before the "@" as well as the domain.
    EXPECT_EQ(Rules::normalizedEmail("  An.Le@Example.COM \n"), "an.le@example.com");
}

// The filter drops other characters wherever they stand, keeps the order, and stops at six. It
// does not convert digits to ASCII, and the result may be shorter than six or empty.
TEST_F(AuthSheetRulesTest, CodeFilterKeepsTheFirstSixNumericCharacters) {
    const std::pair<QString, QString> cases[] = {
        {"12 34-56", "123456"},
        {"1234567890", "123456"},
        {"a1b2c3d4e5f6g7", "123456"},
        {QString::fromUtf8("١٢٣٤٥٦٧"), QString::fromUtf8("١٢٣٤٥٦")}, // Arabic-Indic digits
        {QString::fromUtf8("½Ⅻ3"), QString::fromUtf8("½Ⅻ3")},        // other numeric signs
        {"", ""},
        {"abc", ""},
    };
    for (const auto &[typed, kept] : cases) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(Rules::filterCode(typed), kept);
        EXPECT_EQ(Rules::filterCode(kept), kept); // filtering again changes nothing
    }
}

TEST_F(AuthSheetRulesTest, BackTableAndTitles) {
    struct Case {
        Kind step;
        std::optional<Kind> back;
        const char *title;
    };
    // Following the back column from resetPassword leads to forgotPassword, passwordSignIn and
    // then methods. A nullopt marks a step that cannot be left by going back, which holds for the
    // passkey prompt as well as for the root.
    const Case cases[] = {
        {Kind::methods, std::nullopt, "Đăng nhập hoặc tạo tài khoản"},
        {Kind::emailEntry, Kind::methods, "Tiếp tục với Email"},
        {Kind::emailCode, Kind::emailEntry, "Nhập mã xác thực"},
        {Kind::passwordSignIn, Kind::methods, "Đăng nhập bằng mật khẩu"},
        {Kind::passwordRegister, Kind::passwordSignIn, "Tạo tài khoản bằng Email"},
        {Kind::forgotPassword, Kind::passwordSignIn, "Khôi phục mật khẩu"},
        {Kind::resetPassword, Kind::forgotPassword, "Đặt mật khẩu mới"},
        {Kind::passkeySavePrompt, std::nullopt, "Lưu Passkey cho lần sau?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Rules::backTarget(c.step), c.back);
        EXPECT_EQ(Rules::title(c.step, false), QString::fromUtf8(c.title));
    }
    // The second argument says whether an account is being linked; the loop above passes false
    // throughout.
    EXPECT_EQ(Rules::title(Kind::methods, true), "Liên kết tài khoản");
}

TEST_F(AuthSheetRulesTest, Subtitles) {
    EXPECT_EQ(Rules::subtitle(Kind::methods, {}, nullptr), std::nullopt);
    // The configuration's provider captures this flag by reference, so flipping it later changes
    // the subtitle of the same object. The choice of tagline follows this provider and not the
    // fixture's: the fixture still answers "not English" when "Learn anywhere" is expected.
    bool english = false;
    const HQXAuthConfiguration config("Quenwick", QUrl("http://127.0.0.1/"), {}, {}, "v1", {},
                                      "Học mọi nơi", "Learn anywhere", false, true, true,
                                      [&] { return english; });
    EXPECT_EQ(Rules::subtitle(Kind::methods, {}, &config), "Học mọi nơi");
    english = true;
    EXPECT_EQ(Rules::subtitle(Kind::methods, {}, &config), "Learn anywhere");
    EXPECT_EQ(Rules::subtitle(Kind::emailCode, "an@vi.du", nullptr),
              "Mã 6 số đã gửi tới an@vi.du.");
    // This step has no subtitle even when both an address and a configuration are given.
    EXPECT_EQ(Rules::subtitle(Kind::emailEntry, "an@vi.du", &config), std::nullopt);
    EXPECT_EQ(Rules::subtitle(Kind::passkeySavePrompt, {}, nullptr),
              "Lần sau mở app chỉ cần 1 chạm Face ID / Touch ID.");
}

TEST_F(AuthSheetControllerTest, FirstAppearanceOnlyMovesToTheInitialStep) {
    AuthSheetController c(HQXAuthFlowStep::of(Kind::forgotPassword), std::nullopt);
    // The constructor only remembers the requested step. The sheet starts on methods, and the
    // first appear() makes the move and reports it by returning true.
    EXPECT_EQ(c.kind(), Kind::methods);
    EXPECT_TRUE(c.appear());
    EXPECT_EQ(c.kind(), Kind::forgotPassword);
    EXPECT_TRUE(c.back());
    EXPECT_EQ(c.kind(), Kind::passwordSignIn);
    EXPECT_FALSE(c.appear()); // a later appearance changes nothing
    EXPECT_EQ(c.kind(), Kind::passwordSignIn);
    EXPECT_TRUE(c.back());
    EXPECT_EQ(c.kind(), Kind::methods);
    EXPECT_FALSE(c.back());
    EXPECT_FALSE(c.showsBack());
}

TEST_F(AuthSheetControllerTest, ButtonGating) {
    AuthSheetController c(HQXAuthFlowStep::of(Kind::methods), std::nullopt);
    struct Case {
        const char *name;
        QString email, password, code;
        bool send, verify, submit, reset;
    };
    // Read by column, sending needs only a plausible address, verifying only a six-character code,
    // submitting an address and a password of at least eight characters, and resetting that
    // password length plus a full code. The bad e-mail row therefore still allows verify and
    // reset.
    const Case cases[] = {
        {"empty", "", "", "", false, false, false, false},
        {"7-character password", "a@b.co", "1234567", "123456", true, true, false, false},
        {"8-character password", "a@b.co", "12345678", "123456", true, true, true, true},
        {"8 characters by grapheme", "a@b.co", QString::fromUtf8("ệệệệệệệệ"), "12345", true, false,
         true, false},
        {"129 characters are not refused here", "a@b.co", QString(129, 'x'), "123456", true, true,
         true, true},
        {"bad e-mail", "ab.co", "12345678", "123456", false, true, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // One controller serves all rows, so each row sets all three fields and nothing carries
        // over from the row before.
        c.setEmail(k.email);
        c.setPassword(k.password);
        c.setCode(k.code);
        EXPECT_EQ(c.canSendCode(), k.send);
        EXPECT_EQ(c.canSendReset(), k.send);
        EXPECT_EQ(c.canVerify(), k.verify);
        EXPECT_EQ(c.canSubmitPassword(), k.submit);
        EXPECT_EQ(c.canReset(), k.reset);
    }
}

TEST_F(AuthSheetControllerTest, ResendWaitsSixtySecondsFromTheLastSend) {
    AuthSheetController c(HQXAuthFlowStep::of(Kind::emailEntry), std::nullopt);
    c.appear();
    EXPECT_FALSE(c.resendWaiting(0)); // no send yet
    EXPECT_EQ(c.resendLabel(0), "Gửi lại mã");
    c.setEmail(" An@Vi.Du ");
    // Sending at 1000 puts the end of the wait at 1000 + 60000 = 61000, so 60999 still waits and
    // 61000 does not. The call also moves the sheet on to the code step.
    c.codeSent(1000);
    EXPECT_EQ(c.email(), "an@vi.du");
    EXPECT_EQ(c.kind(), Kind::emailCode);
    EXPECT_TRUE(c.resendWaiting(1000));
    EXPECT_EQ(c.resendLabel(60999), "Vui lòng chờ trước khi gửi lại…");
    EXPECT_FALSE(c.resendEnabled(60999, false));
    EXPECT_FALSE(c.resendWaiting(61000)); // at exactly 60 s it no longer waits
    EXPECT_TRUE(c.resendEnabled(61000, false));
    // The second argument disables the button even though the wait is over.
    EXPECT_FALSE(c.resendEnabled(61000, true));
}

TEST_F(AuthSheetControllerTest, PasskeyOffer) {
    const AuthSheetController plain(HQXAuthFlowStep::of(Kind::methods), std::nullopt);
    const AuthSheetController linking(HQXAuthFlowStep::of(Kind::methods),
                                      AuthLink{"tok", {"u1", "a@b.co"}});
    // Counts how often the predicate runs, to show that a refusal while linking is decided before
    // it.
    int asked = 0;
    const auto yes = [&] {
        ++asked;
        return true;
    };
    // The first argument says whether a pending link blocks the offer, the second whether the
    // platform has passkeys, and the last is asked for the store's answer.
    EXPECT_TRUE(plain.offerPasskey(true, true, yes));
    EXPECT_FALSE(plain.offerPasskey(true, false, yes)); // no passkeys on this platform
    EXPECT_FALSE(plain.offerPasskey(false, true, [] { return false; }));
    asked = 0;
    EXPECT_FALSE(linking.offerPasskey(true, true, yes)); // code, Apple, Google while linking
    EXPECT_EQ(asked, 0);                                 // the store is not asked
    EXPECT_TRUE(linking.offerPasskey(false, true, yes)); // password pages ignore the link
}

} // namespace
} // namespace hqxauthkit
