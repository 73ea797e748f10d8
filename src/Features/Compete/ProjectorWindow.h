#pragma once
// The projector: a window of its own that follows a room as a viewer for the whole class (room
// code and QR code of the join link in the lobby, the chunk, time and live ranking in the race,
// ranking and podium after). One window per key: opening an equal key raises it. The window
// owns its viewer model and closes its connection when it closes. Keys (with their password)
// live only in memory.

#include "HQXThemeKit/ThemeDefinition.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class ThemeContext;
}

namespace features::compete {

class Countdown;
class Podium;
class PlayerChips;
class Ranking;
class RoomModel;
class ThemedLabel;
class TimeBar;
class QRView;

struct ProjectorKey {
    QString code;
    QString password;
    bool operator==(const ProjectorKey &) const = default;
};

class ProjectorWindow : public QWidget {
    Q_OBJECT
public:
    // The window of `key`: raised when open, else made and shown, in `theme` (none: the theme
    // of the window that has the keyboard, followed as it changes).
    static ProjectorWindow *open(const std::shared_ptr<app::AppCoordinator> &app,
                                 const ProjectorKey &key,
                                 std::optional<hqxthemekit::AppThemeDefinition> theme = {});
    // The same in the theme of `opener`'s window, followed as it changes.
    static ProjectorWindow *openFrom(const std::shared_ptr<app::AppCoordinator> &app,
                                     const ProjectorKey &key, const QWidget *opener);
    // The open window of `key`, or null.
    static ProjectorWindow *find(const ProjectorKey &key);
    static int openCount();

    ProjectorWindow(std::shared_ptr<app::AppCoordinator> app, ProjectorKey key,
                    const hqxthemekit::AppThemeDefinition &theme, QWidget *parent = nullptr);
    ~ProjectorWindow() override;

    const ProjectorKey &key() const { return key_; }
    RoomModel *room() const;
    double scale() const { return scale_; }
    // "progress", "error" or the phase's name.
    QString page() const;
    // The QR image of the lobby as drawn (before scaling); null when none.
    QImage qrImage() const;
    const Ranking *ranking() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void leave();
    void setTheme(const hqxthemekit::AppThemeDefinition &theme);
    // Takes the theme of `source` now and whenever it changes.
    void followTheme(hqxthemekit::ThemeContext *source);

    std::shared_ptr<app::AppCoordinator> app_;
    ProjectorKey key_;
    hqxthemekit::ThemeContext *context_;
    double scale_ = 1;
    QPointer<RoomModel> room_;

    QVBoxLayout *column_;
    QStackedWidget *pages_;
    QWidget *progressPage_;
    QWidget *errorPage_;
    ThemedLabel *errorText_;
    QWidget *roomPage_;
    ThemedLabel *title_;
    ThemedLabel *code_;
    QStackedWidget *phases_;
    QWidget *lobby_;
    ThemedLabel *lobbyCode_;
    QRView *qr_;
    QWidget *qrColumn_;
    PlayerChips *chips_;
    QWidget *countdownPage_;
    Countdown *countdown_;
    QWidget *run_;
    ThemedLabel *runProgress_;
    ThemedLabel *runChunk_;
    TimeBar *runTimeBar_;
    Ranking *runRanking_;
    QWidget *between_;
    Ranking *betweenRanking_;
    Countdown *betweenCountdown_;
    QWidget *podiumPage_;
    Podium *podium_;
    Ranking *podiumRanking_;
};

} // namespace features::compete
