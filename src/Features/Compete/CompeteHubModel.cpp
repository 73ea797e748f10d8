/*
 * Holds the pane's rules as plain functions without widgets: what is sent for a new room, which
 * colour a rank gets, which lines the board shows and which code box is active.
 */
#include "Features/Compete/CompeteHubModel.h"

#include "KQTyping/UnicodeText.h"
#include "Localization/Localization.h"

#include <algorithm>

namespace features::compete {

namespace {

// Counts graphemes, so the cut never parts a letter from its combining marks; shorter text comes
// back whole.
QString firstCharacters(const QString &text, std::size_t n) {
    const auto chars = kqtyping::unicode::graphemes(text.toStdString());
    std::string out;
    for (std::size_t i = 0; i < std::min(n, chars.size()); ++i)
        out += chars[i];
    return QString::fromStdString(out);
}

} // namespace

QString roomTitleToSend(const QString &title) {
    if (title.isEmpty())
        return QString::fromStdString(l10n::tr("Phòng gõ"));
    return firstCharacters(title, 80);
}

QString roomPasswordToSend(const QString &password) {
    return firstCharacters(password, 32);
}

QString proposedPassword(const std::function<int(int, int)> &draw) {
    // Padded with zeros to four digits: a draw of 42 gives 0042.
    return QStringLiteral("%1").arg(draw(0, 9999), 4, 10, QLatin1Char('0'));
}

std::optional<QColor> medalColor(std::int64_t rank) {
    switch (rank) {
    case 1:
        return QColor::fromRgbF(0.95f, 0.74f, 0.2f);
    case 2:
        return QColor::fromRgbF(0.68f, 0.68f, 0.68f);
    case 3:
        return QColor::fromRgbF(0.8f, 0.52f, 0.3f);
    default:
        return std::nullopt;
    }
}

std::vector<BoardLine> boardLines(const kqcompete::Board &board) {
    std::vector<BoardLine> lines;
    for (const auto &row : board.rows)
        lines.push_back({BoardLine::Kind::row, row});
    const bool listed = std::any_of(board.rows.begin(), board.rows.end(),
                                    [](const kqcompete::BoardRow &r) { return r.me; });
    // The user's own row is added below a divider only when the listed rows lack it, so it never
    // appears twice.
    if (board.me && !listed) {
        lines.push_back({BoardLine::Kind::divider, {}});
        lines.push_back({BoardLine::Kind::row, *board.me});
    }
    return lines;
}

std::optional<int> activeCodeBox(int codeLength, bool focused) {
    if (!focused)
        return std::nullopt;
    // Six digits would point past the last box, so the index stops at 5.
    return std::min(codeLength, 5);
}

} // namespace features::compete
