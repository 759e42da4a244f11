// Saving the colony to a pattern file and loading one into it: what a save takes from the
// grid and what a load puts into it. The file's layout is pattern_format.h's.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "colony/colony.h"
#include "patterns/file_system.h"
#include "patterns/pattern_format.h"

namespace zolt {

// Writes the header (TALL_HEADER when is_ega), the title (cut to TITLE_WIDTH) and the live
// cells of grid rows 0 to row_limit and columns 0 to 80 in row-major order, then commits the
// file. True only when every byte was written and the commit succeeded. Takes the file over:
// it is committed or discarded by the time this returns; nullptr gives false.
bool write_pattern(std::unique_ptr<file_replacement> file, const colony& col, std::int16_t is_ega,
                   std::string_view title);
// The same, for a file the caller keeps, to ask after a failed commit whether the name was
// taken.
bool write_pattern(file_replacement& file, const colony& col, std::int16_t is_ega,
                   std::string_view title);

// Reads the header and the title into title_text (the title characters present, at most
// TITLE_WIDTH), then toggles the cell of every record up to the first that is not whole;
// toggle_cell draws each one. A file saved on 43 lines and loaded on the 25-line screen
// (is_ega 0) has its rows above 10 moved up by 10. Takes the file over and closes it;
// nullptr loads nothing and empties title_text.
// REQUIRES: an empty grid, since records toggle cells rather than set them.
void load_pattern(colony& col, std::unique_ptr<std::istream> file, std::int16_t is_ega,
                  std::string& title_text);

}  // namespace zolt
