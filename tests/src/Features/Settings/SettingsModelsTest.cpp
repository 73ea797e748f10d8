// The settings tabs' computed texts and the update control's view of each updater state.
#include "Features/Settings/SettingsModels.h"
#include "Features/Settings/UpdateControlModel.h"

#include <gtest/gtest.h>

namespace {

using kqprogress::AppUpdater;
using kqprogress::ReleaseInfo;
using settings::UpdateControlModel;
using Action = UpdateControlModel::Action;

// Checks plain functions against tables of inputs and expected results, without a coordinator, a
// window or a store. One group turns numbers and paths into the texts of the settings tabs. The
// other passes an updater state and a compact flag to UpdateControlModel::of and compares the
// visibility, line, action and button it returns, then the notes, release and progress. In the
// state table an action of none goes together with an empty button text.
TEST(SettingsModels, BaselineRoundsCharactersPerMinuteToWords) {
    // Five characters count as one word: 182 / 5 = 36.4 shows 36, 183 / 5 = 36.6 shows 37, and the
    // exact half 182.5 / 5 = 36.5 goes up to 37.
    const std::pair<double, const char *> cases[] = {
        {180, "36 WPM"}, {182, "36 WPM"}, {183, "37 WPM"}, {182.5, "37 WPM"}, {0, "0 WPM"}};
    for (const auto &[cpm, text] : cases) {
        SCOPED_TRACE(cpm);
        EXPECT_EQ(settings::baselineText(cpm), QString::fromUtf8(text));
    }
}

TEST(SettingsModels, SelfRateCaptionTruncatesThePercentage) {
    // No ratings at all must give 0% and not a division by zero.
    EXPECT_EQ(settings::selfRateCaption(0, 0),
              QString::fromUtf8("Đã tự chấm 0/300 lượt · khớp mức máy tính 0% (cần 85%)."));
    // 350 / 412 is 84.95%. Rounded, it would read 85%, the share the caption asks for, although
    // that has not been reached. The count may also pass 300 and is shown uncapped.
    EXPECT_EQ(settings::selfRateCaption(412, 350),
              QString::fromUtf8("Đã tự chấm 412/300 lượt · khớp mức máy tính 84% (cần 85%)."));
    EXPECT_EQ(settings::selfRateCaption(3, 2),
              QString::fromUtf8("Đã tự chấm 3/300 lượt · khớp mức máy tính 66% (cần 85%)."));
}

TEST(SettingsModels, RateLabelsAndScaleCaption) {
    // The decimal sign is a comma and at least one decimal stays, so 1.0 keeps its zero while 1.15
    // shows both digits.
    const std::pair<double, const char *> cases[] = {
        {0.75, "0,75×"}, {0.9, "0,9×"}, {1.0, "1,0×"}, {1.15, "1,15×"}};
    for (const auto &[rate, text] : cases) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(settings::rateLabel(rate), QString::fromUtf8(text));
    }
    // Both numbers round a half upwards: 112.5 to 113 and 10.5 to 11.
    EXPECT_EQ(
        settings::scaleCaption(1.125, 10.5),
        QString::fromUtf8("Đang dùng 113%. Theo hệ thống: lấy theo cỡ chữ hệ thống (gốc 11 pt)."));
}

// Only the notes vary, since a release without notes and one with empty notes are separate cases
// below.
ReleaseInfo release(std::optional<std::string> notes) {
    ReleaseInfo r;
    r.version = "2.1.0";
    r.notes = std::move(notes);
    return r;
}

TEST(SettingsModels, StorePathIsTheDataFolderWithTheHomeAsTilde) {
    struct Case {
        const char *dataDir, *home, *shown;
    };
    // A slash at the end of either folder makes no difference. /home/lanh begins with the same
    // letters as /home/lan but is not inside it, so it stays whole. A home of "/" shortens
    // nothing, or each absolute path would begin with a tilde.
    for (const Case c : {
             Case{"/home/lan/.local/share/Quenwick", "/home/lan",
                  "~/.local/share/Quenwick/vocab.sqlite"},
             Case{"/home/lan/data/", "/home/lan/", "~/data/vocab.sqlite"},
             Case{"/srv/hoc/Quenwick", "/home/lan", "/srv/hoc/Quenwick/vocab.sqlite"},
             Case{"/home/lanh/Quenwick", "/home/lan", "/home/lanh/Quenwick/vocab.sqlite"},
             Case{"/data/q", "/", "/data/q/vocab.sqlite"},
         }) {
        SCOPED_TRACE(c.dataDir);
        EXPECT_EQ(settings::storePathText(c.dataDir, c.home), QString::fromUtf8(c.shown));
    }
}

TEST(UpdateControlModel, EachStateShowsItsLineAndAction) {
    struct Case {
        const char *name;
        AppUpdater::State state;
        // Matters for the idle state: the full control offers a check, while the compact one
        // disappears until there is something to tell.
        bool compact;
        bool visible;
        const char *text;
        Action action;
        const char *button;
    };
    const Case cases[] = {
        {"idle, full", AppUpdater::State::idle(), false, true, "", Action::check,
         "Kiểm tra cập nhật"},
        {"idle, compact", AppUpdater::State::idle(), true, false, "", Action::none, ""},
        {"checking", AppUpdater::State::checking(), true, true, "Đang kiểm tra bản mới…",
         Action::none, ""},
        {"up to date", AppUpdater::State::upToDate("2.0.0"), false, true,
         "Đang dùng bản mới nhất (2.0.0).", Action::check, "Kiểm tra lại"},
        {"downloading 0.375", AppUpdater::State::downloading(0.375, "2.1.0"), false, true,
         "Đang tải bản 2.1.0 (38%)…", Action::none, ""},
        {"downloading 0", AppUpdater::State::downloading(0, "2.1.0"), true, true,
         "Đang tải bản 2.1.0 (0%)…", Action::none, ""},
        {"verifying", AppUpdater::State::verifying("2.1.0"), false, true,
         "Đang xác minh chữ ký bản 2.1.0…", Action::none, ""},
        {"installing", AppUpdater::State::installing("2.1.0"), false, true,
         "Đang cài đặt bản 2.1.0 và mở lại…", Action::none, ""},
        {"failed", AppUpdater::State::failed("Không kết nối được máy chủ cập nhật. Thử lại sau."),
         true, true, "Không kết nối được máy chủ cập nhật. Thử lại sau.", Action::check, "Thử lại"},
        {"available", AppUpdater::State::available(release("Sửa lỗi")), false, true,
         "Có bản mới 2.1.0", Action::install, "Cập nhật & mở lại"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateControlModel m = UpdateControlModel::of(c.state, c.compact);
        EXPECT_EQ(m.visible, c.visible);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.action, c.action);
        EXPECT_EQ(m.button, QString::fromUtf8(c.button));
    }
}

TEST(UpdateControlModel, ReleaseNotesAndProgress) {
    // Missing notes and empty notes look the same to the control, which then has no notes to show.
    EXPECT_TRUE(UpdateControlModel::of(AppUpdater::State::available(release(std::nullopt)), false)
                    .notes.isEmpty());
    EXPECT_TRUE(
        UpdateControlModel::of(AppUpdater::State::available(release("")), false).notes.isEmpty());
    // The compact form still carries the notes and the whole release.
    const auto shown = UpdateControlModel::of(AppUpdater::State::available(release("Mới")), true);
    EXPECT_EQ(shown.notes, QString::fromUtf8("Mới"));
    EXPECT_EQ(shown.release, release("Mới"));
    EXPECT_TRUE(shown.prominent);
    // Progress stays the raw fraction; only the text line turns it into a rounded percentage.
    EXPECT_EQ(UpdateControlModel::of(AppUpdater::State::downloading(0.5, "2"), false).progress,
              0.5);
    EXPECT_EQ(settings::percentOf(0.125), 13); // halves away from zero
}

} // namespace
