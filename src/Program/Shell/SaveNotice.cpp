/*
 * Turns three pieces of the coordinator's state (a save problem, a state reset, turns lost from an
 * earlier run) into sentences and shows each in a row of its own. `SaveNoticeModel::of` goes from
 * that state to three strings, where an empty string means no row. The coordinator's change
 * signals lead to `follow`, which builds a new model, compares it with the shown one and then sets
 * texts and visibility. The close buttons change the coordinator's state and leave hiding the row
 * to `follow`. Colours, fonts and scaled margins come separately, from `restyle`, through the
 * theme tracker.
 */
#include "Program/Shell/SaveNotice.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Program/Shell/NoticeStyle.h"

namespace shell {

namespace {

// The path becomes the one argument for `%@`; with an empty path the key is looked up without
// arguments.
QString tr(std::string_view key, const std::string &path = {}) {
    return QString::fromStdString(path.empty() ? l10n::tr(key) : l10n::tr(key, {path}));
}

// Picks one of four wordings by two questions: is there a count of lost turns, and was a damaged
// file kept. With 0 turns the text speaks of a part of the progress instead of a number; 3 turns
// and an empty `keptIn` give the counted sentence with 3 and no folder.
QString lostText(const app::LostTurns &lost) {
    // The learner reads this path, so it takes the platform's separators: on Windows `C:/a/b` is
    // shown with backslashes.
    const std::string folder =
        QDir::toNativeSeparators(QString::fromStdString(lost.keptIn)).toStdString();
    if (lost.turns == 0)
        return lost.keptIn.empty()
                   ? tr("Một phần tiến độ chưa lưu từ lần trước không khôi phục được.")
                   : tr("Một phần tiến độ chưa lưu từ lần trước không khôi phục được; phần còn "
                        "lại đã được lưu. Tệp hỏng được giữ lại trong %@.",
                        folder);
    if (lost.keptIn.empty())
        return QString::fromStdString(
            l10n::tr("Không khôi phục được %lld lượt học chưa lưu từ lần trước.", {lost.turns}));
    // The arguments stand in the order of the placeholders in the key: the count for `%lld`, then
    // the folder for `%@`.
    return QString::fromStdString(
        l10n::tr("Không khôi phục được %lld lượt học chưa lưu từ lần trước; phần còn lại đã được "
                 "lưu. Tệp hỏng được giữ lại trong %@.",
                 {lost.turns, folder}));
}

} // namespace

// The three texts are worked out independently, so one, two or all of them may be set at once.
// Nothing here touches a widget.
SaveNoticeModel SaveNoticeModel::of(const std::optional<app::SaveProblem> &problem, bool stateReset,
                                    const std::optional<app::LostTurns> &lost) {
    using Kind = app::SaveProblem::Kind;
    SaveNoticeModel m;
    if (problem) {
        // There is no default case: a new kind without a text here would leave `problem` empty,
        // and the row would stay hidden although progress is not being saved.
        switch (problem->kind) {
        // The first three kinds tell the learner that the program saves or tries again by itself.
        // The four after them say that nothing of this run will be saved and that the learner has
        // to act, so a text must not move from one group to the other.
        case Kind::diskFull:
            m.problem = tr("Tiến độ học chưa được lưu vì ổ đĩa đã đầy. Hãy giải phóng dung lượng "
                           "trên ổ chứa %@; tiến độ sẽ tự được lưu ngay khi ghi được.",
                           problem->path);
            break;
        case Kind::writeFailed:
            m.problem = tr("Tiến độ học chưa được lưu vì không ghi được vào %@. Chương trình đang "
                           "thử lại; hãy kiểm tra quyền ghi và ổ đĩa.",
                           problem->path);
            break;
        case Kind::busy:
            m.problem = tr("Tiến độ học chưa được lưu vì một chương trình khác đang giữ %@ (một "
                           "trình xem cơ sở dữ liệu hay một công cụ sao lưu). Tiến độ sẽ tự được "
                           "lưu ngay khi chương trình đó nhả tệp.",
                           problem->path);
            break;
        case Kind::diskAtStart:
            m.problem = tr("Ổ đĩa chứa %@ đang đầy hoặc bị lỗi nên không đọc được dữ liệu học, và "
                           "tiến độ trong lần này sẽ không được lưu. Tệp vẫn được giữ nguyên: hãy "
                           "giải phóng dung lượng hoặc kiểm tra ổ đĩa rồi mở lại chương trình.",
                           problem->path);
            break;
        case Kind::readOnlyAtStart:
            m.problem = tr("Tiến độ học trong lần này sẽ không được lưu vì không ghi được vào %@. "
                           "Hãy cho phép ghi vào thư mục chứa tệp này rồi mở lại chương trình.",
                           problem->path);
            break;
        case Kind::unreadable:
            m.problem = tr("Không đọc được dữ liệu học trong %@, nên tiến độ trong lần này sẽ "
                           "không được lưu. Tệp vẫn được giữ nguyên: hãy khôi phục nó từ bản sao "
                           "lưu, hoặc chuyển nó sang chỗ khác rồi mở lại chương trình để bắt đầu "
                           "lại.",
                           problem->path);
            break;
        case Kind::newer:
            m.problem = tr("Dữ liệu học trong %@ do một phiên bản mới hơn của Quenwick Grove tạo "
                           "ra, nên tiến độ trong lần này sẽ không được lưu. Hãy cập nhật chương "
                           "trình.",
                           problem->path);
            break;
        }
    }
    // Independent of the save problem: the text also tells the learner that history and learned
    // words are kept.
    if (stateReset)
        m.reset = tr("Không đọc được phần cài đặt đã lưu, nên cài đặt và bước làm quen đã được "
                     "đặt lại. Lịch sử học và các từ đã học vẫn được giữ.");
    if (lost)
        m.lost = lostText(*lost);
    return m;
}

// The rows are children of this widget from the start; labels and buttons are made without a
// parent and get one when they are added to a row's layout below.
SaveNotice::SaveNotice(app::AppCoordinator &app, QWidget *parent)
    : QWidget(parent), app_(app), problemRow_(new QWidget(this)), problem_(new QLabel),
      resetRow_(new QWidget(this)), reset_(new QLabel), dismiss_(new QToolButton),
      lostRow_(new QWidget(this)), lost_(new QLabel), dismissLost_(new QToolButton) {
    setObjectName(QStringLiteral("SaveNotice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto [row, label] : {std::pair{problemRow_, problem_}, std::pair{resetRow_, reset_},
                              std::pair{lostRow_, lost_}}) {
        // Lets the row fill its background from its own palette, which `restyle` sets; a plain
        // child widget would otherwise leave the tone unpainted.
        row->setAutoFillBackground(true);
        auto *line = new QHBoxLayout(row);
        // Unscaled starting values; `restyle` replaces them with the same margins times the
        // interface scale.
        line->setContentsMargins(16, 8, 12, 8);
        label->setWordWrap(true);
        // The text can be selected with the mouse, so that a path in it can be copied.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The stretch gives the label all spare width, so a button added later sits at the far end
        // of the row.
        line->addWidget(label, 1);
        layout->addWidget(row);
    }
    problemRow_->setObjectName(QStringLiteral("SaveProblem"));
    resetRow_->setObjectName(QStringLiteral("StateReset"));
    lostRow_->setObjectName(QStringLiteral("LostTurns"));
    problem_->setAccessibleName(QString::fromStdString(l10n::tr("Tiến độ chưa được lưu")));
    reset_->setAccessibleName(QString::fromStdString(l10n::tr("Cài đặt đã được đặt lại")));
    lost_->setAccessibleName(
        QString::fromStdString(l10n::tr("Tiến độ từ lần trước không khôi phục được")));
    // Runs after the loop above because it needs the layouts made there. The problem row gets no
    // button: it stays until the coordinator no longer reports a problem.
    for (auto [button, row] : {std::pair{dismiss_, resetRow_}, std::pair{dismissLost_, lostRow_}}) {
        button->setText(QStringLiteral("✕"));
        button->setAutoRaise(true);
        button->setAccessibleName(QString::fromStdString(l10n::tr("Đóng thông báo")));
        button->setToolTip(button->accessibleName());
        row->layout()->addWidget(button);
    }
    // The row is not hidden here. Once the coordinator's state has changed, its signal brings
    // `follow`, which finds an empty text and hides the row.
    connect(dismiss_, &QToolButton::clicked, this, [this] { app_.dismissStateReset(); });
    connect(dismissLost_, &QToolButton::clicked, this, [this] { app_.dismissLostTurns(); });

    connect(&app, &app::AppCoordinator::saveProblemChanged, this, &SaveNotice::follow);
    connect(&app, &app::AppCoordinator::stateResetChanged, this, &SaveNotice::follow);
    connect(&app, &app::AppCoordinator::lostTurnsChanged, this, &SaveNotice::follow);
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *context) { restyle(context); });
    // Takes up whatever the coordinator already reported before the connections were made, and
    // hides the rows that have nothing to say.
    follow();
}

void SaveNotice::follow() {
    const SaveNoticeModel next =
        SaveNoticeModel::of(app_.saveProblem(), app_.stateReset(), app_.lostTurns());
    // An equal model alone is no reason to leave: on the first call the default model equals an
    // all-empty result, yet the rows still have to be hidden. A label that was never given a text
    // returns a null string, so that call goes through.
    if (next == model_ && !problem_->text().isNull())
        return;
    model_ = next;
    problem_->setText(model_.problem);
    reset_->setText(model_.reset);
    lost_->setText(model_.lost);
    problemRow_->setVisible(!model_.problem.isEmpty());
    resetRow_->setVisible(!model_.reset.isEmpty());
    lostRow_->setVisible(!model_.lost.isEmpty());
    // With all three texts empty the whole widget hides, and a hidden widget takes no room in the
    // layout around it.
    setVisible(!model_.problem.isEmpty() || !model_.reset.isEmpty() || !model_.lost.isEmpty());
}

// The problem in the theme's danger colour, the reset in its warning colour, each over a light
// wash of that colour on the page's surface.
void SaveNotice::restyle(const hqxthemekit::ThemeContext *context) {
    const auto &color = context->theme().color;
    const double k = context->uiScale();
    // Row and label share one palette, built on the row's current one, so that text and wash stay
    // matched. The cast below relies on the constructor giving each row a QHBoxLayout.
    const auto paint = [&](QWidget *row, QLabel *label, QColor tone) {
        const QPalette p = noticePalette(*context, tone, 0.16, row->palette());
        row->setPalette(p);
        label->setPalette(p);
        label->setFont(
            context->sz(13, QFont::Medium, std::nullopt, hqxthemekit::ThemeFontRole::body));
        auto *line = static_cast<QHBoxLayout *>(row->layout());
        // At a scale of 1.25 the margins 16, 8, 12, 8 become 20, 10, 15, 10; the conversion to int
        // drops any fraction.
        line->setContentsMargins(int(16 * k), int(8 * k), int(12 * k), int(8 * k));
    };
    paint(problemRow_, problem_, color.dangerColor());
    paint(resetRow_, reset_, color.warningColor());
    paint(lostRow_, lost_, color.warningColor());
    // After the calls to `paint`, because the buttons copy the palettes the rows have just been
    // given.
    dismiss_->setPalette(resetRow_->palette());
    dismissLost_->setPalette(lostRow_->palette());
}

} // namespace shell
