/*
 * Works out how a cell and the cursor appear without changing the screen model, so moving the
 * pointer leaves nothing to restore there.
 */
#include "console/view.h"

#include <algorithm>
#include <cstdint>

namespace zolt {

screen_cell shown_cell(const screen& model, const std::optional<pointer_overlay>& pointer, int row,
                       int col) {
  const screen_cell cell = model.at(row, col);
  if (!pointer || pointer->row != row || pointer->col != col) return cell;
  // An 'A' in attribute 0x07 is 0x0741; masks 0x77FF and 0x7700 turn it into 0x7041, the same
  // character in attribute 0x70.
  const auto word = static_cast<std::uint16_t>(((cell.attr << 8 | cell.ch) & pointer->screen_mask) ^
                                               pointer->pointer_mask);
  return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

std::optional<cursor_place> shown_cursor(const screen& model) {
  if (!model.cursor_visible()) return std::nullopt;
  return cursor_place{model.cursor_row(), std::min(model.cursor_col(), screen::COLUMNS - 1)};
}

}  // namespace zolt
