#pragma once
// What the compete pane shows and sends, as plain values: the room title and password a
// creation sends, the proposed password, the weekly board's rows with medals, the code boxes.

#include "KQCompete/Board.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace features::compete {

// The title sent for a new room: its first 80 characters, "Phòng gõ" when empty.
QString roomTitleToSend(const QString &title);
// The password sent for a new room: its first 32 characters (empty: no password).
QString roomPasswordToSend(const QString &password);
// A four-digit proposal ("0007") from a draw in 0..9999.
QString proposedPassword(const std::function<int(int low, int high)> &draw);

// The medal of a board place: gold, silver, bronze for 1 to 3; none after.
std::optional<QColor> medalColor(std::int64_t rank);

struct BoardLine {
    enum class Kind { row, divider };
    Kind kind = Kind::row;
    kqcompete::BoardRow row;
    bool operator==(const BoardLine &) const = default;
};
// The board's rows in order, then a divider and the learner's own row when it is not among
// them.
std::vector<BoardLine> boardLines(const kqcompete::Board &board);

// The code box outlined in accent: min(length, 5) while focused; none otherwise.
std::optional<int> activeCodeBox(int codeLength, bool focused);

} // namespace features::compete
