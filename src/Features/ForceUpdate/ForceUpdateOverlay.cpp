/*
 * Blocks an outdated program behind a dimmed layer with a centred card. The texts and the link are
 * settled once in the view model, and the constructor builds the card's widgets from it. From then
 * on a theme or scale change and a resize of the window both end in place(), which computes the
 * card's rectangle. paintEvent reads that rectangle back to draw the card's face, so the two must
 * stay in step.
 */
#include "Features/ForceUpdate/ForceUpdateOverlay.h"

#include "DesignSystem/BigButton.h"
#include "DesignSystem/SystemIcons.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Localization/Localization.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace forceupdate {

namespace {

QString qs(const std::string &s) {
    return QString::fromStdString(s);
}

// The scheme alone is not enough: a file or mailto link fails on its scheme, and an https link
// without a host fails on the empty host.
bool isWebLink(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace

ForceUpdateViewModel ForceUpdateViewModel::make(const QString &minVersion,
                                                const std::optional<QUrl> &updateURL) {
    ForceUpdateViewModel m;
    m.title = qs(l10n::tr("Cần cập nhật phiên bản mới"));
    m.message = qs(l10n::tr("Phiên bản ứng dụng của bạn đã cũ (cần từ %@ trở lên). Vui lòng cập "
                            "nhật để tiếp tục đồng bộ và học an toàn.",
                            {minVersion.toStdString()}));
    m.buttonTitle = qs(l10n::tr("Cập nhật ngay"));
    // A rejected link leaves url unset, which the constructor takes as the sign to build no
    // button.
    if (updateURL && isWebLink(*updateURL))
        m.url = updateURL;
    return m;
}

ForceUpdateOverlay::ForceUpdateOverlay(const QString &minVersion,
                                       const std::optional<QUrl> &updateURL, QWidget *window)
    : QWidget(window), model_(ForceUpdateViewModel::make(minVersion, updateURL)) {
    // Stops clicks on the backdrop from passing on to the window underneath, as Qt does by default
    // with mouse events a widget ignores.
    setAttribute(Qt::WA_NoMousePropagation);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("forceUpdateCard"));
    column_ = new QVBoxLayout(card_);

    icon_ = new QLabel(card_);
    icon_->setObjectName(QStringLiteral("forceUpdateIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setAccessibleName(model_.title);
    title_ = new QLabel(model_.title, card_);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    message_ = new QLabel(model_.message, card_);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setForegroundRole(QPalette::PlaceholderText);
    column_->addWidget(icon_);
    column_->addWidget(title_);
    column_->addWidget(message_);
    // Without a link button_ stays null, so users of updateButton() must check it.
    if (model_.url) {
        // The prominent action: filled with the theme's accent.
        button_ = new designsystem::BigButton(model_.buttonTitle, true, card_);
        button_->setAccessibleName(model_.buttonTitle);
        // Copied into the handler, so the click does not depend on the model.
        const QUrl url = *model_.url;
        connect(button_, &QAbstractButton::clicked, this,
                [url] { QDesktopServices::openUrl(url); });
        column_->addWidget(button_, 0, Qt::AlignHCenter);
    }
    // Every length is in points times the interface size; the icon takes the theme's accent.
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
        k_ = c->uiScale();
        const int pad = qRound(24 * k_);
        column_->setContentsMargins(pad, pad, pad, pad);
        column_->setSpacing(qRound(14 * k_));
        title_->setFont(c->sz(17, QFont::Bold, std::nullopt, hqxthemekit::ThemeFontRole::title));
        message_->setFont(c->sz(13, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
        icon_->setPixmap(designsystem::SystemIcons::pixmap(
            QStringLiteral("arrow.down.circle.fill"), qRound(40 * k_),
            c->theme().color.accentColor(), devicePixelRatioF()));
        // The new margins, fonts and icon change the height the card needs, so it is placed again;
        // update() then repaints the face, which the overlay draws itself.
        place();
        update();
    });
    if (window) {
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    // Qt holds back the resize event of a widget that is not yet shown, so the card is placed here
    // by hand. raise() then puts the overlay above the siblings the window already has.
    place();
    raise();
}

void ForceUpdateOverlay::place() {
    // The card: centred, at most 420 wide, 24 of outer margin.
    const int margin = qRound(24 * k_);
    // At scale 1 a window 1000 wide gives a card of 420 at x 290; one 400 wide gives 400 - 48 =
    // 352 at x 24. The inner max keeps a tiny window from yielding a negative width.
    const int width = std::min(qRound(420 * k_), std::max(0, this->width() - 2 * margin));
    card_->setFixedWidth(width);
    // The wrapped labels make the height depend on the width, so the layout is asked for that
    // width first; the size hint serves when it has no answer. The result is capped to the
    // window's height less both margins.
    const int h = std::min(card_->heightForWidth(width) > 0 ? card_->heightForWidth(width)
                                                            : card_->sizeHint().height(),
                           std::max(0, height() - 2 * margin));
    card_->setGeometry((this->width() - width) / 2, (height() - h) / 2, width, h);
}

void ForceUpdateOverlay::resizeEvent(QResizeEvent *) {
    place();
}

bool ForceUpdateOverlay::eventFilter(QObject *watched, QEvent *event) {
    // Resizing the overlay leads to resizeEvent and so to place(). The event is not consumed, so
    // the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ForceUpdateOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // 0.55 of 255 rounds to an alpha of 140, so the window stays visible, darkened.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(0.55 * 255)));
    QPainterPath path;
    path.addRoundedRect(card_->geometry(), 16 * k_, 16 * k_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, palette().window());
}

} // namespace forceupdate
