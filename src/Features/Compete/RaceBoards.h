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
    // The players' names as drawn at the present width (elided where they do not fit).
    std::vector<QString> shownNames() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the parts of one row stand across the width, its top at 0.
    struct RowParts {
        QRectF place, arrow, name, offline, bar, gain, score;
        QString shownName;
    };
    RowParts rowParts(const RankingRow &row) const;
    QFont nameFont(bool me) const;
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
    // The names of the places as drawn (elided where they do not fit their block's width).
    std::vector<QString> shownNames() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<PodiumPlace> places_;
};

} // namespace features::compete
