#pragma once
// Who is in the room: one chip per player (online dot, name, crown for the host) in an adaptive
// grid. Chips are updated in place; they are made anew only when the set of players changes.

#include "Features/Compete/AdaptiveGridLayout.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "KQCompete/RoomState.h"

#include <optional>
#include <string>
#include <vector>

namespace features::compete {

class PlayerChip : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit PlayerChip(QWidget *parent = nullptr);
    void setPlayer(const kqcompete::RoomState::Player &player, bool me);
    const kqcompete::RoomState::Player &player() const { return player_; }
    // The name as drawn at the present width (elided where it does not fit).
    QString shownName() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont nameFont() const;
    // The room for the name beside the dot and the host's crown.
    double nameRoom() const;
    kqcompete::RoomState::Player player_;
    bool me_ = false;
};

class PlayerChips : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit PlayerChips(QWidget *parent = nullptr);
    void setPlayers(const std::vector<kqcompete::RoomState::Player> &players,
                    const std::optional<std::string> &me);
    std::vector<PlayerChip *> chips() const { return chips_; }

protected:
    void themeChanged() override;

private:
    AdaptiveGridLayout *grid_;
    std::vector<PlayerChip *> chips_;
};

} // namespace features::compete
