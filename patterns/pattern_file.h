// Saving the colony to a pattern file and loading one into it: what a save takes from the
// grid and what a load does to the screen, the mouse and the grid. The file's layout is
// pattern_format.h's.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "colony/colony.h"
#include "console/console.h"
#include "patterns/file_system.h"
#include "patterns/pattern_format.h"

namespace zolt {

// Writes the header (TALL_HEADER when is_ega), the title (cut to TITLE_WIDTH) and the live
// cells of grid rows 0 to row_limit and columns 0 to 80 in row-major order, then commits the
// file. True only when every byte was written and the commit succeeded. Takes the file over:
// it is committed or discarded by the time this returns; nullptr gives false.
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
