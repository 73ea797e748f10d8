// The sign-in sheet as a window-modal dialog over a host window: one card (at most 420 points
// wide, in the appearance's colours) at the bottom of the host, with a layer on the host that
// darkens it (black at 0.32) while the sheet is open. Every opening builds a fresh content.
//
// The dialog's own close request (title bar, window manager) stands for the backdrop tap: it
// closes the sheet only while the store is not busy. A session is handed over after the dialog
// has closed: `finished` comes first, then `authenticated`.
#pragma once

#include "HQXAuthKit/AuthBottomPopupContent.h"

#include <QDialog>
#include <QPointer>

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

    AuthBottomPopup(QWidget *host, AuthSheetStore &store, HQXAuthFlowStep initialStep,
                    std::optional<AuthLink> link, AuthAppearance appearance,
                    foundation::Clock clock, std::shared_ptr<foundation::Scheduler> scheduler);
    ~AuthBottomPopup() override;

    AuthBottomPopupContent *content() const { return content_; }
    AuthBackdropLayer *backdrop() const { return backdrop_; }

    // Closes unless the store is busy.
    void reject() override;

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

    QPointer<QWidget> host_;
    AuthSheetStore &store_;
    AuthAppearance look_;
    AuthBottomPopupContent *content_;
    QPointer<AuthBackdropLayer> backdrop_;
};

} // namespace hqxauthkit
