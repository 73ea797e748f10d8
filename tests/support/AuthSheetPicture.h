// The sign-in sheet over its host as a learner sees it, for the pictures the tests save: taken
// once the card has risen and settled, and once the backdrops of sheets closed before it are
// gone, so that the host is darkened once. The card is drawn over the host's picture where it
// stands, clipped to its shape when the sheet is opaque, as the window system shows it.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "HQXAuthKit/AuthBottomPopup.h"
#include "support/EventLoop.h"

namespace testsupport {

inline QImage authSheetPicture(QWidget &host, hqxauthkit::AuthBottomPopup &popup) {
    waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.entrance() == nullptr &&
               host.findChildren<hqxauthkit::AuthBackdropLayer *>().size() <= 1;
    });
    settleLayouts();
    QImage shot = host.grab().toImage();
    const QPoint at = popup.pos() - host.mapToGlobal(QPoint());
    QPainter p(&shot);
    if (!popup.translucent())
        p.setClipRegion(popup.mask().translated(at));
    p.drawImage(at, popup.grab().toImage());
    p.end();
    return shot;
}

} // namespace testsupport
