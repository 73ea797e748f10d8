#pragma once
// The ranked list of a race (`Ranking`) and its top three (`Podium`), painted from their view
// models; a new state repaints only when what they show differs.

#include "Features/Compete/RaceViewModels.h"
#include "HQXThemeKit/ThemedSurfaces.h"

namespace features::compete {

class Ranking : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit Ranking(bool live, QWidget *parent = nullptr);
    void setState(const RoomState &state, const std::optional<std::string> &me);
    const std::vector<RankingRow> &rows() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double rowHeight() const;
    bool live_;
    std::vector<RankingRow> rows_;
};

class Podium : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    explicit Podium(QWidget *parent = nullptr);
    void setPlayers(const std::vector<RoomState::Player> &ranked);
    const std::vector<PodiumPlace> &places() const { return places_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<PodiumPlace> places_;
};

} // namespace features::compete
