/*
 * Tells a guest that a unit needs an account and leads on to registering or signing in. The
 * constructor builds the fixed content, while refresh() draws the icons, which depend on theme and
 * screen. Both account buttons and the Return key end in open(), which closes the sheet and leaves
 * a delayed request with the coordinator. That request uses nothing of the sheet, so it can run
 * after the sheet is destroyed.
 */
#include "Features/Account/LockSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/BigButton.h"
#include "DesignSystem/SystemIcons.h"
#include "Localization/Localization.h"
#include "Localization/QtText.h"

namespace features::account {

namespace {

// Keeps the scheduled request alive after the sheet is gone; it lives with the coordinator.
class DelayedRequest : public QObject {
public:
    // The owner becomes the QObject parent, so a request that has not yet run is deleted together
    // with the coordinator.
    explicit DelayedRequest(QObject *owner) : QObject(owner) {}
    std::unique_ptr<foundation::Scheduler::Handle> handle;
};

} // namespace

LockSheet::LockSheet(app::AppCoordinator &app, std::string unit,
                     std::shared_ptr<foundation::Scheduler> scheduler, QWidget *parent)
    : AccountDialog(parent), app_(app), unit_(std::move(unit)), scheduler_(std::move(scheduler)),
      symbol_(new QLabel(this)), heading_(new QLabel(this)) {
    setObjectName(QStringLiteral("LockSheet"));
    setFixedWidth(pt(460));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pt(28), pt(28), pt(28), pt(28));
    column->setSpacing(pt(16));

    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    heading_->setObjectName(QStringLiteral("heading"));
    // Reads the member unit_, because the constructor's parameter of nearly the same name has
    // already been moved from.
    heading_->setText(QString::fromStdString(
        l10n::tr("\u201C%@\u201D cần tài khoản miễn phí", {app_.unitTitle(unit_)})));
    heading_->setWordWrap(true);
    heading_->setAlignment(Qt::AlignHCenter);
    QFont big = font();
    big.setPixelSize(pt(22));
    big.setBold(true);
    heading_->setFont(big);
    column->addWidget(heading_);
    setWindowTitle(heading_->text());

    auto *list = new QVBoxLayout;
    list->setSpacing(pt(6));
    for (const char *key :
         {"Mở mọi unit của mọi kỹ năng", "Lưu tiến độ lên mây, học tiếp trên máy khác",
          "Tạo phòng thi, có tên trên bảng tuần"}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(pt(8));
        auto *check = new QLabel(this);
        // Kept so that refresh() can redraw each tick when the theme changes.
        checks_.push_back(check);
        // Top alignment keeps the tick beside the first line when the text wraps.
        row->addWidget(check, 0, Qt::AlignTop);
        auto *label = new QLabel(l10n::qtr(key), this);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        list->addLayout(row);
    }
    column->addLayout(list);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(pt(10));
    register_ = new designsystem::BigButton(l10n::qtr("Đăng ký miễn phí"), true, this);
    register_->setObjectName(QStringLiteral("register"));
    connect(register_, &QAbstractButton::clicked, this, [this] { open(app::AuthPage::register_); });
    buttons->addWidget(register_);
    signIn_ = new designsystem::BigButton(l10n::qtr("Đăng nhập"), false, this);
    signIn_->setObjectName(QStringLiteral("signIn"));
    connect(signIn_, &QAbstractButton::clicked, this, [this] { open(app::AuthPage::signIn); });
    buttons->addWidget(signIn_);
    auto *later = new QPushButton(l10n::qtr("Để sau"), this);
    later->setObjectName(QStringLiteral("later"));
    later->setFlat(true);
    // With auto-default on, Return on this button would dismiss the sheet instead of reaching
    // keyPressEvent(), which registers.
    later->setAutoDefault(false);
    later->setCursor(Qt::PointingHandCursor);
    connect(later, &QPushButton::clicked, this, &LockSheet::reject);
    buttons->addWidget(later, 0, Qt::AlignHCenter);
    column->addLayout(buttons);
    built();
}

// The icons are pixmaps with the accent colour and pixel ratio baked in, so they have to be made
// again rather than recoloured. The ticks take the height of the font to match the text beside
// them.
void LockSheet::refresh() {
    const auto &c = theme().color;
    symbol_->setPixmap(designsystem::SystemIcons::pixmap(QStringLiteral("lock.open"), pt(40),
                                                         c.accentColor(), devicePixelRatioF()));
    for (QLabel *check : checks_)
        check->setPixmap(designsystem::SystemIcons::pixmap(QStringLiteral("checkmark"),
                                                           fontMetrics().height(), c.accentColor(),
                                                           devicePixelRatioF()));
}

void LockSheet::keyPressEvent(QKeyEvent *event) {
    // Key_Return is the main key and Key_Enter the one on the keypad. Other keys go to the base
    // class, which keeps its own handling of them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        register_->click();
        return;
    }
    AccountDialog::keyPressEvent(event);
}

void LockSheet::open(app::AuthPage page) {
    accept();
    // Parented to the coordinator rather than to this sheet, which is already closing.
    auto *request = new DelayedRequest(&app_);
    QPointer<app::AppCoordinator> app(&app_);
    // Captures no this, as the sheet may be gone when the delay ends. The page is set before the
    // presentation is shown, so it is already chosen when showing is requested.
    request->handle = scheduler_->schedule(kOpenDelayMs, [request, app, page] {
        if (app) {
            app->setAuthPage(page);
            app->setShowAuth(true);
        }
        // deleteLater() instead of delete, because the request owns the handle of the very
        // callback that is running.
        request->deleteLater();
    });
}

} // namespace features::account
