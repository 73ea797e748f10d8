/*
 * Shows the sign-in content as a card at the bottom of a host window, over a layer that darkens
 * the host. Showing it creates the layer, filters the application's events, places the card and
 * starts the entrance; closing runs through done(), which hands a picture of the card and the
 * layer to a separate exit animation before the dialog hides. Size flows from the host's width to
 * the content, from there through the layout to the dialog, and each resize then shapes and places
 * the window again. The store's busy state holds back closing by the user, but not the close that
 * follows a successful sign-in.
 */
#include "HQXAuthKit/AuthBottomPopup.h"

#include "HQXAuthKit/AuthLocalization.h"
#include "Platform/Compositing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace hqxauthkit {

namespace {

// The spring's response and damping fraction; the entrance ends once it has settled.
constexpr double kSpringResponse = 0.28;
// Must stay below 1: springProgress() divides by a term holding sqrt(1 - damping²).
constexpr double kSpringDamping = 0.88;

// Three box blurs of the alpha channel, close to a gaussian of about `radius` / 2.
QImage blurredAlpha(QImage image, int radius) {
    // One known 32-bit format, so that the scan lines can be read as QRgb.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // A radius of 24 gives r = 8, a window of 17 pixels. Three rounds spread the alpha by at most
    // 3 × 8 = 24 pixels, just the margin that paintEvent leaves around the shape, so the blur is
    // not cut off.
    const int r = std::max(1, radius / 3);
    std::vector<int> alpha(std::size_t(w) * h), tmp(alpha.size());
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * w + x] = qAlpha(line[x]);
    }
    // Blurs along rows or columns with a running sum, so the cost per pixel does not grow with the
    // radius. `from` and `to` must be different buffers, since the sum still needs the unblurred
    // values behind the current pixel.
    const auto pass = [&](std::vector<int> &from, std::vector<int> &to, bool horizontal) {
        const int lines = horizontal ? h : w, length = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            const auto at = [&](int i) -> int & {
                return horizontal ? from[std::size_t(l) * w + i] : from[std::size_t(i) * w + l];
            };
            int sum = 0;
            // The window around pixel 0; places outside the image count as zero.
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < length) ? at(i) : 0;
            for (int i = 0; i < length; ++i) {
                const std::size_t out =
                    horizontal ? std::size_t(l) * w + i : std::size_t(i) * w + l;
                // Divides by the full window even at the edges, so the alpha fades out there.
                to[out] = sum / (2 * r + 1);
                // Moves the window on by one: with r = 8, going from pixel 10 to 11 adds pixel 19
                // and drops pixel 2.
                const int add = i + r + 1, drop = i - r;
                if (add < length)
                    sum += at(add);
                if (drop >= 0)
                    sum -= at(drop);
            }
        }
    };
    // The second pass of each round writes back to `alpha`, which therefore holds the result at
    // the end.
    for (int i = 0; i < 3; ++i) {
        pass(alpha, tmp, true);
        pass(tmp, alpha, false);
    }
    // Black with varying alpha is valid premultiplied data as it stands, since its colour parts
    // are zero.
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[std::size_t(y) * w + x]);
    }
    return out;
}

} // namespace

// ---- AuthBackdropLayer

AuthBackdropLayer::AuthBackdropLayer(QWidget *host) : QWidget(host) {
    setObjectName(QStringLiteral("AuthBackdropLayer"));
    setGeometry(host->rect());
    // The layer is a plain child outside any layout, so it has to follow the host's size through
    // this filter.
    host->installEventFilter(this);
    raise();
    show();
}

// Keeps the layer as large as the host and above children added later, which Qt would otherwise
// stack on top of it. It returns false so that the host still handles its own events.
bool AuthBackdropLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return false;
}

void AuthBackdropLayer::setLevel(double level) {
    level = std::clamp(level, 0.0, 1.0);
    if (level == level_)
        return;
    level_ = level;
    update();
}

void AuthBackdropLayer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor veil(Qt::black);
    // At level 0.5 the veil's alpha is 0.32 × 0.5 = 0.16.
    veil.setAlphaF(static_cast<float>(kOpacity * level_));
    p.fillRect(rect(), veil);
}

void AuthBackdropLayer::mousePressEvent(QMouseEvent *event) {
    // A press of another button clears the flag, so a left release after it is no tap. Accepting
    // the event keeps it from going on to the host.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AuthBackdropLayer::mouseReleaseEvent(QMouseEvent *event) {
    // A press dragged off the layer before its release does not count as a click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit tapped();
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
    setWindowTitle(content_->controller().title());
    // The card draws its own rounded outline and shadow: no window frame.
    setWindowFlag(Qt::FramelessWindowHint);
    // The layout has to exist before setTranslucent(), which sets its margins.
    auto *layout = new QVBoxLayout(this);
    // Ties the dialog's size to its content, so a page of another height resizes the dialog, and
    // resizeEvent() puts it back in place.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTranslucent(platform::windowsComposite());
    layout->addWidget(content_);
    fitWidth();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look_.surface);
    setPalette(pal);
    // The content fills nothing itself: the card shows through its rounded corners.
    content_->setAutoFillBackground(false);

    // Goes through reject(), so a request from the content is refused while the store is busy.
    connect(content_, &AuthBottomPopupContent::closeRequested, this, &AuthBottomPopup::reject);
    // Calls done() directly, past the busy check in reject(): a session closes the sheet even if
    // the store still counts as busy.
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
    // Covers a close while the dialog is hidden, when done() starts no exit. After startExit()
    // `backdrop_` is already null and this does nothing.
    connect(this, &QDialog::finished, this, &AuthBottomPopup::removeBackdrop);
}

AuthBottomPopup::~AuthBottomPopup() {
    removeBackdrop();
}

// Can be called repeatedly, as the finished signal and the destructor may both do. Deletion is
// deferred because the call can come from the layer's own tap.
void AuthBottomPopup::removeBackdrop() {
    if (backdrop_)
        backdrop_->deleteLater();
    backdrop_ = nullptr;
}

void AuthBottomPopup::setTranslucent(bool on) {
    translucent_ = on;
    // A clear background only where the desktop shows what lies under it: elsewhere the
    // shadow's margins would come out black.
    setAttribute(Qt::WA_TranslucentBackground, on);
    setAttribute(Qt::WA_NoSystemBackground, on);
    // The shadow lies 8 lower than the card, so the margins are 24 at the sides, 24 - 8 = 16 above
    // and 24 + 8 = 32 below.
    if (on)
        layout()->setContentsMargins(kShadowRadius, std::max(0, kShadowRadius - kShadowOffset),
                                     kShadowRadius, kShadowRadius + kShadowOffset);
    else
        layout()->setContentsMargins(0, 0, 0, 0);
    shape();
}

// The opaque card's rounded corners, cut by a mask.
void AuthBottomPopup::shape() {
    if (translucent_) {
        clearMask();
        return;
    }
    const double radius = std::max(0.0, look_.cardRadius);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// When the store is idle, QDialog::reject() calls the virtual done(), so this way out gets the
// exit animation too.
void AuthBottomPopup::reject() {
    if (store_.isBusy())
        return;
    QDialog::reject();
}

void AuthBottomPopup::setVisible(bool visible) {
    // The sheet keeps the host's input away itself (the backdrop takes its clicks, the filter
    // below its keys): a modal dialog would have the host's clicks dropped before the backdrop
    // could hear them. `open` makes it window-modal; it is not.
    if (visible)
        setWindowModality(Qt::NonModal);
    // The modality is set before this call because Qt ignores a change made while the window is
    // visible.
    QDialog::setVisible(visible);
}

// The exit must start first: it takes the card's picture, place and opacity from the dialog while
// that is still on screen. A second call finds the dialog hidden and starts no second exit.
void AuthBottomPopup::done(int result) {
    if (isVisible())
        startExit();
    QDialog::done(result);
}

void AuthBottomPopup::hideEvent(QHideEvent *event) {
    // Pairs with the installation in showEvent(). The separate filter on the host stays, so the
    // width still follows the host while the sheet is hidden.
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

namespace {

// The card as it was at the close, leaving: it slides to the host's bottom edge and fades while
// the backdrop fades with it; then both are gone.
class LeavingCard : public QWidget {
public:
    // A window of its own, owned by the host, so it can outlive the dialog. It takes neither focus
    // nor clicks and leaves the host usable while it fades.
    LeavingCard(QWidget *host, const QPixmap &picture, bool translucent)
        : QWidget(host, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
          picture_(picture) {
        setObjectName(QStringLiteral("AuthBottomPopupLeaving"));
        setAttribute(Qt::WA_TranslucentBackground, translucent);
        setAttribute(Qt::WA_NoSystemBackground, translucent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // Copies the picture's pixels, alpha included, instead of blending them with what the
        // window held before.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
};

} // namespace

// Moves the visible state into a LeavingCard that no longer needs the dialog. With reduce motion,
// or once the host is gone, only the backdrop is removed.
void AuthBottomPopup::startExit() {
    QPointer<AuthBackdropLayer> backdrop = backdrop_;
    backdrop_ = nullptr; // no longer this dialog's: it leaves with the card
    if (reduceMotion_ || !host_) {
        if (backdrop)
            backdrop->deleteLater();
        return;
    }
    // Stops an entrance under way, so that the exit goes on from the card's present place and
    // opacity.
    delete entrance_;
    entrance_ = nullptr;
    auto *leaving = new LeavingCard(host_, grab(), translucent_);
    if (!translucent_)
        leaving->setMask(mask());
    leaving->setGeometry(geometry());
    leaving->setWindowOpacity(windowOpacity());
    leaving->show();
    auto *motion = new QVariantAnimation(leaving);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(kMotionMs);
    const QPoint from = pos();
    // The gap plus the card's height: a card 392 high resting 20 above the edge moves 412 down,
    // which brings its top to the host's bottom edge.
    const int below = kBottomGap + cardRect().height();
    const double startOpacity = windowOpacity();
    const double startLevel = backdrop ? backdrop->level() : 0;
    // Captures values and not `this`, because the dialog may be destroyed before the animation
    // ends. The backdrop is a guarded pointer, checked on each frame.
    const auto frame = [leaving, backdrop, from, below, startOpacity, startLevel](double t) {
        // Clamped because the spring overshoots 1, which would make the opacity and the level
        // negative.
        const double p = std::clamp(springProgress(t * kMotionMs / 1000.0), 0.0, 1.0);
        leaving->move(from.x(), from.y() + int(std::lround(p * below)));
        leaving->setWindowOpacity(startOpacity * (1 - p));
        if (backdrop)
            backdrop->setLevel(startLevel * (1 - p));
    };
    // The card is the connection's context and the animation's parent, so no frame can run after
    // the card is gone.
    connect(motion, &QVariantAnimation::valueChanged, leaving,
            [frame](const QVariant &value) { frame(value.toDouble()); });
    connect(motion, &QVariantAnimation::finished, leaving, [leaving, backdrop] {
        if (backdrop)
            backdrop->deleteLater();
        leaving->deleteLater();
    });
    // Gone with its host, the backdrop too.
    if (backdrop)
        connect(leaving, &QObject::destroyed, backdrop, &QObject::deleteLater);
    motion->start();
}

void AuthBottomPopup::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // A backdrop still there from an earlier showing is used again; after a close through done()
    // there is none and a new one is made.
    if (host_ && !backdrop_) {
        backdrop_ = new AuthBackdropLayer(host_);
        // A click on the darkened host: the tap that closes the sheet when the store is idle.
        connect(backdrop_, &AuthBackdropLayer::tapped, this, &AuthBottomPopup::reject);
    }
    // Key events go to the focused widget inside the host, not to the host itself, so the filter
    // has to sit on the application.
    qApp->installEventFilter(this);
    content_->appear();
    setWindowTitle(content_->controller().title());
    // Placed before the entrance starts, as place() does nothing during one, and with reduce
    // motion this is the card's final position.
    place();
    startEntrance();
}

// With response 0.28 and damping 0.88, omega is about 22.4, the decay 19.7 and the damped
// frequency 10.7. Progress is then about 0.71 after 0.1 s and peaks near 1.003 at about 0.29 s.
double AuthBottomPopup::springProgress(double seconds) {
    if (seconds <= 0)
        return 0;
    // A damped spring from 0 to 1: angular frequency from the response, decay from the damping.
    const double omega = 2 * M_PI / kSpringResponse;
    const double decay = kSpringDamping * omega;
    const double damped = omega * std::sqrt(1 - kSpringDamping * kSpringDamping);
    return 1 - std::exp(-decay * seconds) *
                   (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

void AuthBottomPopup::startEntrance() {
    delete entrance_;
    entrance_ = nullptr;
    // The finished state, set first because the return below keeps it when there is no motion.
    setWindowOpacity(1);
    if (backdrop_)
        backdrop_->setLevel(1);
    if (reduceMotion_ || !host_)
        return;
    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(kMotionMs);
    const auto frame = [this](double t) {
        // Not clamped here, so the overshoot shows as a slight rise above the resting place.
        const double p = springProgress(t * kMotionMs / 1000.0);
        // From just below the host's bottom edge up to the resting place.
        const QPoint rest = restingPosition();
        // The resting place is read anew on each frame, so the card follows a host that moves or a
        // page that changes height during the rise.
        const int below = kBottomGap + cardRect().height();
        move(rest.x(), rest.y() + int(std::lround((1 - p) * below)));
        // Full at t = 0.4, which is 180 of the 450 ms: the fade is over well before the motion's
        // time runs out.
        const double shown = std::clamp(t * 2.5, 0.0, 1.0);
        setWindowOpacity(shown);
        if (backdrop_)
            backdrop_->setLevel(shown);
    };
    // Puts the card at its hidden starting point at once, without waiting for the animation's
    // first value.
    frame(0);
    connect(entrance_, &QVariantAnimation::valueChanged, this,
            [frame](const QVariant &value) { frame(value.toDouble()); });
    connect(entrance_, &QVariantAnimation::finished, this, [this] {
        // Deferred, because this runs inside the animation's own signal. The pointer is cleared
        // before place(), which would return at once if it were still set.
        entrance_->deleteLater();
        entrance_ = nullptr;
        setWindowOpacity(1);
        if (backdrop_)
            backdrop_->setLevel(1);
        place();
    });
    entrance_->start();
}

// The mask follows the window's size and the resting place follows its height, so both are renewed
// here.
void AuthBottomPopup::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    shape();
    place();
}

void AuthBottomPopup::closeEvent(QCloseEvent *event) {
    // Refused here as in reject(), so the window manager cannot close the sheet during a request
    // either.
    if (store_.isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Leaves out QDialog's handler, which would reject on Escape and press the default button on
// Return.
void AuthBottomPopup::keyPressEvent(QKeyEvent *event) {
    // The sheet has no keyboard shortcuts: not Escape, not Return.
    event->accept();
}

// A translucent dialog of 468 × 440 has its card at (24, 16), 420 × 392 in size; an opaque one is
// all card.
QRect AuthBottomPopup::cardRect() const {
    const QMargins m = layout()->contentsMargins();
    return rect().marginsRemoved(m);
}

void AuthBottomPopup::paintEvent(QPaintEvent *) {
    const QRect card = cardRect();
    const double radius = std::max(0.0, look_.cardRadius);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!translucent_) {
        // Opaque: the card fills the window, its corners cut by the mask.
        p.fillRect(rect(), look_.surface);
        QPainterPath outline;
        // Half a pixel inwards, so that the one-pixel pen falls on whole pixels and is not cut off
        // at the edge.
        outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.setPen(QPen(look_.border, 1));
        p.drawPath(outline);
        return;
    }
    // With no system background, nothing else clears the window: this overwrites the last frame
    // with transparent pixels before normal blending resumes.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The blur is costly, so it is kept until the card's size changes. The size is enough as a key
    // because the radius comes from `look_`, which stays as constructed.
    if (shadowFor_ != card.size()) {
        QImage shape(card.size() + QSize(2 * kShadowRadius, 2 * kShadowRadius),
                     QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter sp(&shape);
        sp.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(kShadowRadius, kShadowRadius, card.width(), card.height()),
                            radius, radius);
        sp.fillPath(path, Qt::black);
        sp.end();
        shadow_ = blurredAlpha(shape, kShadowRadius);
        shadowFor_ = card.size();
    }
    // The cached shadow is at full strength; its opacity is applied only when drawing.
    p.setOpacity(kShadowOpacity);
    // With the card at (24, 16) the image lands at (0, 0). The shape inside it starts at (24, 24),
    // 8 lower than the card, and the image just fills the dialog.
    p.drawImage(card.topLeft() - QPoint(kShadowRadius, kShadowRadius - kShadowOffset), shadow_);
    p.setOpacity(1);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(outline, look_.surface);
    p.setPen(QPen(look_.border, 1));
    p.drawPath(outline);
}

int AuthBottomPopup::cardWidth(double scale, int hostWidth) {
    // As wide as the interface size makes it, within 16 points of the host's sides.
    const double width = std::min(kMaxWidth * scale, std::max(280.0, hostWidth - 32.0));
    return static_cast<int>(std::lround(width));
}

void AuthBottomPopup::fitWidth() {
    const int width = host_ ? cardWidth(look_.scale, host_->width())
                            : static_cast<int>(std::lround(kMaxWidth * look_.scale));
    // Skips a width already fixed, which saves a new layout on host events that change nothing.
    // The minimum is compared too, as the width alone may match before it has been fixed.
    if (content_->width() != width || content_->minimumWidth() != width)
        content_->setFixedWidth(width);
}

bool AuthBottomPopup::eventFilter(QObject *watched, QEvent *event) {
    // The width comes first, since a new width can change the content's height and with it the
    // resting place.
    if (watched == host_ && event->type() == QEvent::Resize)
        fitWidth();
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    if (host_ && isVisible()) {
        // The host's keys and shortcuts stay with the sheet while it is open.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
            // Only widgets in the host's window lose their keys. The sheet is a window of its own,
            // so typing in it passes.
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && widget->window() == host_) {
                event->accept();
                return true;
            }
            break;
        case QEvent::WindowActivate:
            if (watched == host_)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Queued so that the host's activation finishes first. The sheet may have
                        // closed by then, hence the second check; if the dialog is destroyed, Qt
                        // drops the call.
                        if (isVisible()) {
                            raise();
                            activateWindow();
                        }
                    },
                    Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Needs a host, which the callers check first.
QPoint AuthBottomPopup::restingPosition() const {
    // At the bottom of the host, centred, the card 20 points above its lower edge; the shadow's
    // margins lie around the card.
    const QRect frame = host_->geometry();
    const QMargins m = layout()->contentsMargins();
    const int cardHeight = height() - m.top() - m.bottom();
    // QRect::bottom() is the last row inside, hence the + 1. For a host at 0, 800 high, and a card
    // of 392 the top is 800 - 20 - 392 = 388, and the dialog's is 388 - 16 = 372. A card too tall
    // for the host starts at the host's top and runs over below.
    const int cardTop = std::max(frame.top(), frame.bottom() + 1 - kBottomGap - cardHeight);
    // Centring the dialog centres the card as well, because the left and right margins are equal.
    return {frame.center().x() - width() / 2, cardTop - m.top()};
}

// Called on every resize of the dialog and on each move or resize of the host, so it has to give
// the same result when repeated.
void AuthBottomPopup::place() {
    // While the card rises, the entrance places it; again whenever the page changes its height.
    if (!host_ || entrance_)
        return;
    move(restingPosition());
}

} // namespace hqxauthkit
