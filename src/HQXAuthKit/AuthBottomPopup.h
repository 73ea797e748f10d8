// The sign-in sheet as a window-modal dialog over a host window: one frameless card (at most 420
// points wide, filled with the appearance's surface in a rounded rectangle of its card radius,
// outlined in its border colour, under a soft shadow) 20 points above the bottom of the host,
// with a layer on the host that darkens it (black at 0.32) while the sheet is open. The card
// rises from the host's bottom edge and fades in, unless reduce motion is on. Every opening
// builds a fresh content.
//
// The dialog's own close request (title bar, window manager) stands for the backdrop tap: it
// closes the sheet only while the store is not busy. A session is handed over after the dialog
// has closed: `finished` comes first, then `authenticated`.
#pragma once

#include "HQXAuthKit/AuthBottomPopupContent.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

class QVariantAnimation;

namespace hqxauthkit {

// The darkening layer laid over a host window while the sheet is open; it takes no input.
class AuthBackdropLayer : public QWidget {
    Q_OBJECT

public:
    explicit AuthBackdropLayer(QWidget *host);
    static constexpr double kOpacity = 0.32;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

class AuthBottomPopup : public QDialog {
    Q_OBJECT

public:
    static constexpr double kMaxWidth = 420;
    // The card's shadow: black at this opacity, blurred over this radius, moved this far down.
    static constexpr double kShadowOpacity = 0.22;
    static constexpr int kShadowRadius = 24;
    static constexpr int kShadowOffset = 8;
    // How far the card rises on entrance, below its place, before it settles.
    static constexpr int kBottomGap = 20;

    AuthBottomPopup(QWidget *host, AuthSheetStore &store, HQXAuthFlowStep initialStep,
                    std::optional<AuthLink> link, AuthAppearance appearance,
                    foundation::Clock clock, std::shared_ptr<foundation::Scheduler> scheduler);
    ~AuthBottomPopup() override;

    AuthBottomPopupContent *content() const { return content_; }
    AuthBackdropLayer *backdrop() const { return backdrop_; }

    // Closes unless the store is busy.
    void reject() override;

    // Reduce motion: the card appears in place at once.
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    // The card in the dialog's coordinates: the dialog is larger by the shadow's margins.
    QRect cardRect() const;
    // The entrance under way, or null when there is none.
    QVariantAnimation *entrance() const { return entrance_; }
    // The card's spring: progress (0 to 1, overshooting a little) `seconds` after the start.
    static double springProgress(double seconds);

signals:
    void authenticated(const hqxauthkit::HQXAuthSession &session);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void removeBackdrop();
    void startEntrance();
    QPoint restingPosition() const;

    QPointer<QWidget> host_;
    AuthSheetStore &store_;
    AuthAppearance look_;
    AuthBottomPopupContent *content_;
    QPointer<AuthBackdropLayer> backdrop_;
    QVariantAnimation *entrance_ = nullptr;
    bool reduceMotion_ = false;
    // The blurred shadow, made again when the card's size changes.
    QImage shadow_;
    QSize shadowFor_;
};

} // namespace hqxauthkit
