// Colonies whose life is known, drawn as rows of '.' for an empty cell and 'O' for a live one,
// so that tests in different layers place exactly the same colony.
#pragma once

namespace zolt::testing {

// The Gosper glider gun, 9 rows of up to 36 cells: it fires a glider every 30 generations and
// never dies out.
inline constexpr const char* GOSPER_GUN[] = {
    "........................O",
    "......................O.O",
    "............OO......OO............OO",
    "...........O...O....OO............OO",
    "OO........O.....O...OO",
    "OO........O...O.OO....O.O",
    "..........O.....O.......O",
    "...........O...O",
    "............OO",
};

}  // namespace zolt::testing
