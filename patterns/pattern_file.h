// Pattern files, which keep a starting pattern with its title: a header character ('E' when
// saved on the 43-line screen, 'C' otherwise), the title right-justified in 40 characters,
// then one record for each live cell, its screen row and then its screen column, each in two
// characters, with nothing between records and nothing after the last.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "colony/colony.h"
#include "console/console.h"
#include "patterns/file_system.h"

namespace zolt {

inline constexpr int TITLE_WIDTH = 40;

// Writes the header ('E' when is_ega), the title (cut to TITLE_WIDTH) and the live cells of
// grid rows 0 to row_limit and columns 0 to 80 in row-major order, then commits the file.
// True only when every byte was written and the commit succeeded. Takes the file over: it is
// committed or discarded by the time this returns; nullptr gives false.
bool write_pattern(std::unique_ptr<file_replacement> file, const colony& col, std::int16_t is_ega,
                   std::string_view title);

// Clears the screen in 0x11, resets the mouse driver (defining the text pointer, not showing
// it, when a driver answers), reads the header and the title into title_text (the title
// characters present, at most TITLE_WIDTH), then toggles and draws the cell of every record
// up to the first that is not whole. A file saved on 43 lines and loaded on 25 has its rows
// above 10 moved up by 10. Takes the file over and closes it; nullptr loads nothing.
// REQUIRES: an empty grid, since records toggle cells rather than set them.
void load_pattern(console& con, colony& col, std::unique_ptr<std::istream> file,
                  std::string& title_text);

}  // namespace zolt
