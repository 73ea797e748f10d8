/*
 * Turns one state of the updater into everything the control shows, as a plain value. of() starts
 * from a default model (visible, secondary tone, no action), and each case sets just the fields
 * that differ, so a field a case leaves out keeps its default.
 */
#include "Features/Settings/UpdateControlModel.h"

#include <cmath>

#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace settings {

using Kind = kqprogress::AppUpdater::State::Kind;

// 0.376 gives 37.6 and so 38. Nothing is clamped: a fraction above 1 gives more than 100.
int percentOf(double progress) {
    return int(std::lround(progress * 100));
}

UpdateControlModel UpdateControlModel::of(const kqprogress::AppUpdater::State &state,
                                          bool compact) {
    UpdateControlModel m;
    const std::string text = state.text.toStdString();
    switch (state.kind) {
    case Kind::idle:
        // Hidden in the compact form, so it gets neither a button nor an action.
        if (compact) {
            m.visible = false;
        } else {
            m.action = Action::check;
            m.button = l10n::qtr("Kiểm tra cập nhật");
        }
        break;
    case Kind::checking:
        m.spinner = true;
        m.text = l10n::qtr("Đang kiểm tra bản mới…");
        break;
    case Kind::upToDate:
        m.text = l10n::qtr("Đang dùng bản mới nhất (%@).", {text});
        m.tone = Tone::positive;
        m.action = Action::check;
        m.button = l10n::qtr("Kiểm tra lại");
        break;
    case Kind::available:
        m.headline = true;
        m.tone = Tone::accent;
        m.release = state.release;
        if (state.release) {
            m.text = l10n::qtr("Có bản mới %@", {state.release->version});
            if (state.release->notes)
                m.notes = QString::fromStdString(*state.release->notes);
        }
        m.action = Action::install;
        m.button = l10n::qtr("Cập nhật & mở lại");
        m.prominent = true;
        break;
    case Kind::downloading:
        // The text takes the rounded percent while the bar keeps the exact fraction: at 0.376 the
        // line says 38 and the bar stands at 0.376.
        m.text = l10n::qtr("Đang tải bản %@ (%lld%%)…", {text, percentOf(state.progress)});
        m.tone = Tone::text;
        m.captionFont = true;
        m.progress = state.progress;
        break;
    case Kind::verifying:
        m.spinner = true;
        m.text = l10n::qtr("Đang xác minh chữ ký bản %@…", {text});
        break;
    case Kind::installing:
        m.spinner = true;
        m.text = l10n::qtr("Đang cài đặt bản %@ và mở lại…", {text});
        break;
    case Kind::failed:
        // The message is shown as it came, without a translated frame. Trying again starts from a
        // new check, not from the install.
        m.text = state.text;
        m.tone = Tone::danger;
        m.captionFont = true;
        m.action = Action::check;
        m.button = l10n::qtr("Thử lại");
        break;
    }
    return m;
}

} // namespace settings
