#pragma once
// The two bands above the study pad: the top bar (the lesson's title, the hint badge and the
// listen, settings and exit buttons) and the progress bar (position, bar, speed and the mastery
// ring of the current item). Both follow the session's store.

#include <functional>
#include <memory>

#include <QPointer>
#include <QPushButton>

#include "DesignSystem/MasteryRingIcon.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Study/StudyStore.h"
#include "Study/Views/Pad/StudyLabels.h"

namespace app {
class AppCoordinator;
}
namespace studyhost {
class StudyHost;
}

namespace studyscreen {

// A full-width band on the theme's surface colour at an opacity.
class Band : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    Band(double opacity, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_opacity;
};

// A text in a capsule outlined with the border colour.
class HintCapsule : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit HintCapsule(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    QString m_text;
    QFont m_font;
};

// A line of text whose width is reserved for its widest expected text, so that a new text only
// repaints it (the speed line changes with every key).
class SteadyText : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    SteadyText(double size, QString widest, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    double m_size;
    QString m_widest;
    QString m_text;
    QFont m_font;
};

class StudyTopBar : public Band {
    Q_OBJECT
public:
    // `onExit` none: "Thoát" sends the exit shortcut itself.
    StudyTopBar(std::shared_ptr<app::AppCoordinator> app,
                std::shared_ptr<studyhost::StudyHost> host, std::function<void()> onSettings,
                std::function<void()> onExit, QWidget *parent = nullptr);

    QString title() const { return m_fullTitle; }
    // The title as shown: ending in "…" where the bar is too narrow for all of it.
    QString shownTitle() const { return m_title->text(); }
    QLabel *titleLabel() const { return m_title; }
    // Empty while no badge shows.
    QString hintBadge() const;
    // The item's step beside the hint ("Lượt 2/2"); empty while none shows.
    QString roundBadge() const;
    QPushButton *listenButton() const { return m_listen; }
    QPushButton *settingsButton() const { return m_settings; }
    QPushButton *exitButton() const { return m_exit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncTitle();
    void elideTitle();
    void syncBadge();

    std::weak_ptr<app::AppCoordinator> m_app;
    std::weak_ptr<studyhost::StudyHost> m_host;
    QPointer<study::StudyStore> m_store;
    studyviews::TokenLabel *m_title;
    QString m_fullTitle;
    HintCapsule *m_badge;
    HintCapsule *m_round;
    QPushButton *m_listen;
    QPushButton *m_settings;
    QPushButton *m_exit;
};

class StudyProgressBar : public Band {
    Q_OBJECT
public:
    StudyProgressBar(study::StudyStore *store, bool showSpeed, bool showTree,
                     QWidget *parent = nullptr);

    QString positionText() const { return m_position->text(); }
    QString speedText() const { return m_speed ? m_speed->text() : QString(); }
    hqxthemekit::ThemedProgressBar *bar() const { return m_bar; }
    designsystem::MasteryRingIcon *ring() const { return m_ring; }
    double filled() const { return m_filled; }
    double total() const { return m_total; }

private:
    void sync();

    QPointer<study::StudyStore> m_store;
    studyviews::TokenLabel *m_position;
    hqxthemekit::ThemedProgressBar *m_bar;
    SteadyText *m_speed = nullptr;
    designsystem::MasteryRingIcon *m_ring = nullptr;
    double m_filled = 0;
    double m_total = 1;
};

} // namespace studyscreen
