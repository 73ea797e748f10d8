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
    if (updateURL && isWebLink(*updateURL))
        m.url = updateURL;
    return m;
}

ForceUpdateOverlay::ForceUpdateOverlay(const QString &minVersion,
                                       const std::optional<QUrl> &updateURL, QWidget *window)
    : QWidget(window), model_(ForceUpdateViewModel::make(minVersion, updateURL)) {
    setAttribute(Qt::WA_NoMousePropagation);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("forceUpdateCard"));
    card_->setMaximumWidth(420);
    auto *layout = new QVBoxLayout(card_);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    icon_ = new QLabel(card_);
    icon_->setObjectName(QStringLiteral("forceUpdateIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setAccessibleName(model_.title);
    auto *title = new QLabel(model_.title, card_);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto *message = new QLabel(model_.message, card_);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(icon_);
    layout->addWidget(title);
    layout->addWidget(message);
    if (model_.url) {
        // The prominent action: filled with the theme's accent.
        button_ = new designsystem::BigButton(model_.buttonTitle, true, card_);
        button_->setAccessibleName(model_.buttonTitle);
        const QUrl url = *model_.url;
        connect(button_, &QAbstractButton::clicked, this,
                [url] { QDesktopServices::openUrl(url); });
        layout->addWidget(button_, 0, Qt::AlignHCenter);
    }
    // The icon takes the theme's accent, and follows it.
    new hqxthemekit::ThemeContextTracker(this, [this](hqxthemekit::ThemeContext *c) {
        icon_->setPixmap(designsystem::SystemIcons::pixmap(QStringLiteral("arrow.down.circle.fill"),
                                                           40, c->theme().color.accentColor(),
                                                           devicePixelRatioF()));
    });
    if (window) {
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    place();
    raise();
}

void ForceUpdateOverlay::place() {
    // The card: centred, at most 420 wide, 24 of outer margin.
    const int width = std::min(420, std::max(0, this->width() - 48));
    card_->setFixedWidth(width);
    const int h = std::min(card_->heightForWidth(width) > 0 ? card_->heightForWidth(width)
                                                            : card_->sizeHint().height(),
                           std::max(0, height() - 48));
    card_->setGeometry((this->width() - width) / 2, (height() - h) / 2, width, h);
}

void ForceUpdateOverlay::resizeEvent(QResizeEvent *) {
    place();
}

bool ForceUpdateOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ForceUpdateOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(0.55 * 255)));
    QPainterPath path;
    path.addRoundedRect(card_->geometry(), 16, 16);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, palette().window());
}

} // namespace forceupdate
