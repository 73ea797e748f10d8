#include "HQXAuthKit/AuthBottomPopup.h"

#include "HQXAuthKit/AuthLocalization.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hqxauthkit {

// ---- AuthBackdropLayer

AuthBackdropLayer::AuthBackdropLayer(QWidget *host) : QWidget(host) {
    setObjectName(QStringLiteral("AuthBackdropLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
    show();
}

bool AuthBackdropLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return false;
}

void AuthBackdropLayer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor veil(Qt::black);
    veil.setAlphaF(static_cast<float>(kOpacity));
    p.fillRect(rect(), veil);
}

// ---- AuthBottomPopup

AuthBottomPopup::AuthBottomPopup(QWidget *host, AuthSheetStore &store, HQXAuthFlowStep initialStep,
                                 std::optional<AuthLink> link, AuthAppearance appearance,
                                 foundation::Clock clock,
                                 std::shared_ptr<foundation::Scheduler> scheduler)
    : QDialog(host ? host->window() : nullptr), host_(host ? host->window() : nullptr),
      store_(store), look_(appearance),
      content_(new AuthBottomPopupContent(store, std::move(initialStep), std::move(link),
                                          appearance, std::move(clock), std::move(scheduler),
                                          this)) {
    setObjectName(QStringLiteral("AuthBottomPopup"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(content_->controller().title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_);
    double width = kMaxWidth;
    if (host_)
        width = std::min(width, std::max(280.0, host_->width() - 32.0));
    content_->setFixedWidth(static_cast<int>(std::lround(width)));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look_.surface);
    setPalette(pal);

    connect(content_, &AuthBottomPopupContent::closeRequested, this, &AuthBottomPopup::reject);
    connect(content_, &AuthBottomPopupContent::authenticated, this,
            [this](const HQXAuthSession &session) {
                // Closed first, so the host hears `finished` before it gets the session.
                done(QDialog::Accepted);
                emit authenticated(session);
            });
    connect(&store_, &AuthSheetStore::busyChanged, this,
            [this] { setWindowTitle(content_->controller().title()); });
    if (host_)
        host_->installEventFilter(this);
    connect(this, &QDialog::finished, this, &AuthBottomPopup::removeBackdrop);
}

AuthBottomPopup::~AuthBottomPopup() {
    removeBackdrop();
}

void AuthBottomPopup::removeBackdrop() {
    if (backdrop_)
        backdrop_->deleteLater();
    backdrop_ = nullptr;
}

void AuthBottomPopup::reject() {
    if (store_.isBusy())
        return;
    QDialog::reject();
}

void AuthBottomPopup::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (host_ && !backdrop_)
        backdrop_ = new AuthBackdropLayer(host_);
    content_->appear();
    setWindowTitle(content_->controller().title());
    place();
}

void AuthBottomPopup::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    place();
}

void AuthBottomPopup::closeEvent(QCloseEvent *event) {
    if (store_.isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void AuthBottomPopup::keyPressEvent(QKeyEvent *event) {
    // The sheet has no keyboard shortcuts: not Escape, not Return.
    event->accept();
}

void AuthBottomPopup::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), look_.surface);
    p.setPen(QPen(look_.border, 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

bool AuthBottomPopup::eventFilter(QObject *watched, QEvent *event) {
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QDialog::eventFilter(watched, event);
}

void AuthBottomPopup::place() {
    if (!host_)
        return;
    // At the bottom of the host, centred, 20 points above its lower edge; again whenever the
    // page changes the card's height.
    const QRect frame = host_->geometry();
    move(frame.center().x() - width() / 2, std::max(frame.top(), frame.bottom() - height() - 20));
}

} // namespace hqxauthkit
