/*
 * Turns the list of secret-store services being waited on into a notice, and hides it when nothing
 * new is left to tell. Each change of that list, and each dismissal, runs `follow`, which compares
 * the list with `dismissed_` and takes the wording from `keyringNoticeText`. An empty text is what
 * hides the widget.
 */
#include "Program/Shell/KeyringNotice.h"

#include <QLabel>
#include <QToolButton>

#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"
#include "Platform/SecretServiceWaits.h"
#include "Program/Shell/NoticeStyle.h"

namespace shell {

namespace {

QString tr(std::string_view key) {
    return QString::fromStdString(l10n::tr(key));
}

} // namespace

QString keyringNoticeText(const QStringList &services) {
    bool packs = false, session = false;
    // Only the suffix ".packs" marks a service as holding downloaded lessons; every other name
    // counts as the account session. An empty list sets neither flag and falls through to the
    // empty text.
    for (const QString &service : services)
        (service.endsWith(QLatin1String(".packs")) ? packs : session) = true;
    if (packs && session)
        return tr("Quenwick Grove đang chờ kho khoá của máy (có thể nó đang hỏi mật khẩu trong "
                  "một hộp thoại riêng) để giữ phiên đăng nhập tài khoản của bạn và mở các bài đã "
                  "tải về, vốn được khoá riêng cho máy này. Trong lúc chờ, bạn vẫn học bình "
                  "thường với các bài có sẵn.");
    if (packs)
        return tr("Quenwick Grove đang chờ kho khoá của máy (có thể nó đang hỏi mật khẩu trong "
                  "một hộp thoại riêng) để mở các bài đã tải về, vốn được khoá riêng cho máy "
                  "này. Trong lúc chờ, bạn vẫn học bình thường với các bài có sẵn.");
    if (session)
        return tr("Quenwick Grove đang chờ kho khoá của máy (có thể nó đang hỏi mật khẩu trong "
                  "một hộp thoại riêng) để giữ phiên đăng nhập tài khoản của bạn. Trong lúc chờ, "
                  "bạn vẫn học bình thường; tiến độ vẫn được lưu trên máy này.");
    return {};
}

KeyringNotice::KeyringNotice(platform::SecretServiceWaits &waits, QWidget *parent)
    : QWidget(parent), waits_(waits), label_(new QLabel), dismiss_(new QToolButton) {
    setObjectName(QStringLiteral("KeyringNotice"));
    layOutNoticeRow(this, label_, tr("Đang chờ kho khoá của máy"), dismiss_);
    connect(dismiss_, &QToolButton::clicked, this, [this] {
        // Remembers the services waited on at this moment, so the `follow` below finds none of
        // them fresh and hides the notice.
        dismissed_ = waits_.waiting();
        follow();
    });
    connect(&waits_, &platform::SecretServiceWaits::waitingChanged, this, &KeyringNotice::follow);
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *context) { restyle(context); });
    // A wait may have begun before this widget existed, and the signal would not report it again.
    follow();
}

void KeyringNotice::follow() {
    QStringList services = waits_.waiting();
    // What the learner closed stays closed while it is waited on; a new wait shows again.
    QStringList fresh;
    for (const QString &service : services)
        if (!dismissed_.contains(service))
            fresh << service;
    // A service no longer waited on is forgotten, so its next wait shows the notice again even
    // though an earlier one was closed.
    dismissed_.removeIf([&](const QString &s) { return !services.contains(s); });
    // One fresh service brings back the text for all of them: with A dismissed and A and B
    // waiting, B is fresh and the text covers both.
    const QString text = keyringNoticeText(fresh.isEmpty() ? QStringList() : services);
    label_->setText(text);
    setVisible(!text.isEmpty());
}

// The theme's accent over a light wash of it on the page's surface: news, not a fault.
void KeyringNotice::restyle(const hqxthemekit::ThemeContext *context) {
    restyleNoticeRow(this, label_, dismiss_, *context, context->theme().color.accentColor(), 0.12);
}

} // namespace shell
