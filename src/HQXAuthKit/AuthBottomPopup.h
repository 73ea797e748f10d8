// The sign-in sheet as a dialog over a host window: one frameless card (420 points wide at the
// interface size, at most the host's width less 16 points on each side, filled with the
// appearance's surface in a rounded rectangle of its card radius, outlined in its border colour,
// under a soft shadow) 20 points above the bottom of the host, with a layer on the host that
// darkens it (black at 0.32) while the sheet is open. Card and layer enter and leave together: the
// card slides in from the host's bottom edge and out to it, both fading, unless reduce motion is
// on. Every opening builds a fresh content. Where the desktop does not composite windows the card
// is drawn opaque, with its rounded shape and no shadow margin.
//
// A click on the darkened host closes the sheet while the store is not busy; so does the dialog's
// own close request (title bar, window manager). The host's keys stay with the sheet while it is
// open. A session is handed over after the dialog has closed: `finished` comes first, then
// `authenticated`.
#pragma once

#include "HQXAuthKit/AuthBottomPopupContent.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

class QVariantAnimation;

namespace hqxauthkit {

// The darkening layer laid over a host window while the sheet is open. It takes every click on
// the host: a click (press and release on it) is `tapped`.
class AuthBackdropLayer : public QWidget {
    Q_OBJECT

public:
    explicit AuthBackdropLayer(QWidget *host);
    static constexpr double kOpacity = 0.32;

    // How far it has come in (0 to 1): its black is kOpacity times this.
    double level() const { return level_; }
    void setLevel(double level);

signals:
    void tapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double level_ = 1;
    bool pressed_ = false;
};

class AuthBottomPopup : public QDialog {
    Q_OBJECT

public:
    static constexpr double kMaxWidth = 420; // points, times the interface size
    // The card's shadow: black at this opacity, blurred over this radius, moved this far down.
    static constexpr double kShadowOpacity = 0.22;
    static constexpr int kShadowRadius = 24;
    static constexpr int kShadowOffset = 8;
    // The card's gap above the host's bottom edge.
    static constexpr int kBottomGap = 20;
    // How long the entrance and the exit last.
    static constexpr int kMotionMs = 450;

    AuthBottomPopup(QWidget *host, AuthSheetStore &store, HQXAuthFlowStep initialStep,
                    std::optional<AuthLink> link, AuthAppearance appearance,
                    foundation::Clock clock, std::shared_ptr<foundation::Scheduler> scheduler);
    ~AuthBottomPopup() override;

    AuthBottomPopupContent *content() const { return content_; }
    AuthBackdropLayer *backdrop() const { return backdrop_; }

    // Closes unless the store is busy.
    void reject() override;
    // Closes; the card and the backdrop then leave as they came, after `finished`.
    void done(int result) override;
    void setVisible(bool visible) override;

    // Reduce motion: the card appears in place at once.
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    // The card in the dialog's coordinates: the dialog is larger by the shadow's margins, unless
    // it is opaque.
    QRect cardRect() const;
    // Translucent (a shadow around a rounded card) or opaque (the card alone, shaped by a mask):
    // set before the dialog is shown; at first, whether the desktop composites windows.
    void setTranslucent(bool on);
    bool translucent() const { return translucent_; }
    // The entrance under way, or null when there is none.
    QVariantAnimation *entrance() const { return entrance_; }
    // The card's spring: progress (0 to 1, overshooting a little) `seconds` after the start.
    static double springProgress(double seconds);
    // The card's width at interface size `scale` over a host `hostWidth` wide.
    static int cardWidth(double scale, int hostWidth);

signals:
    void authenticated(const hqxauthkit::HQXAuthSession &session);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void fitWidth();
    void removeBackdrop();
    void startEntrance();
    void startExit();
    void shape();
    QPoint restingPosition() const;

    QPointer<QWidget> host_;
    AuthSheetStore &store_;
    AuthAppearance look_;
    AuthBottomPopupContent *content_;
    QPointer<AuthBackdropLayer> backdrop_;
    QVariantAnimation *entrance_ = nullptr;
    bool reduceMotion_ = false;
    bool translucent_ = true;
    // The blurred shadow, made again when the card's size changes.
    QImage shadow_;
    QSize shadowFor_;
};

} // namespace hqxauthkit
