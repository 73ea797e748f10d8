/*
 * Reads a Board from JSON text and writes one back, both driven by the jsonFields lists.
 */
#include "KQCompete/Board.h"

#include "Foundation/JsonWrite.h"

namespace kqcompete {

foundation::Result<Board> decodeBoard(std::string_view text) {
    return foundation::json::decodeText<Board>(text);
}

std::string encodeBoard(const Board &board) {
    return foundation::json::write(board).dump();
}

} // namespace kqcompete
