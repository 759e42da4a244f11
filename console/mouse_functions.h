// The mouse driver's vocabulary, named once for the driver and every caller: the function
// numbers passed in ax to console::mouse_call, the bits of the button word, the driver's
// units per text cell, and the masks of the software text pointer the program defines.
#pragma once

#include <cstdint>

namespace zolt {

// Function numbers (ax).
// Reset: ax answers nonzero when a driver is installed; the pointer is hidden.
inline constexpr std::uint16_t MOUSE_RESET = 0;
inline constexpr std::uint16_t MOUSE_SHOW_POINTER = 1;
inline constexpr std::uint16_t MOUSE_HIDE_POINTER = 2;
// State: bx the button word, cx and dx the pointer's x and y.
inline constexpr std::uint16_t MOUSE_GET_STATE = 3;
// Moves the pointer to cx, dx.
inline constexpr std::uint16_t MOUSE_SET_POSITION = 4;
// Presses of the button bx (0 the left, 1 the right, 2 the middle): ax the button word, bx
// the count since the last call for that button, cx and dx where the last one happened.
inline constexpr std::uint16_t MOUSE_GET_PRESSES = 5;
// Releases of the button bx (0 the left): ax the button word, bx the count since the last
// call, cx and dx where the last one happened.
inline constexpr std::uint16_t MOUSE_GET_RELEASES = 6;
// The pointer's range of x (7) or y (8), from cx to dx.
inline constexpr std::uint16_t MOUSE_SET_X_RANGE = 7;
inline constexpr std::uint16_t MOUSE_SET_Y_RANGE = 8;
// The text pointer: bx 0 for the software pointer, cx its screen mask, dx its pointer mask.
inline constexpr std::uint16_t MOUSE_SET_TEXT_POINTER = 10;

// Bits of the button word.
inline constexpr std::uint16_t MOUSE_LEFT = 1;
inline constexpr std::uint16_t MOUSE_RIGHT = 2;
inline constexpr std::uint16_t MOUSE_MIDDLE = 4;
// A button's number, as functions 5 and 6 take it in bx; function 5 counts the presses of
// the first MOUSE_BUTTONS_COUNTED.
inline constexpr std::uint16_t MOUSE_LEFT_NUMBER = 0;
inline constexpr std::uint16_t MOUSE_RIGHT_NUMBER = 1;
inline constexpr std::uint16_t MOUSE_BUTTONS_COUNTED = 3;

// Pointer positions are in driver units, this many to a text cell either way.
inline constexpr int MOUSE_UNITS_PER_CELL = 8;

// The software text pointer: the cell under it shows (cell word AND screen mask) XOR pointer
// mask, which keeps the character and inverts the colours. The driver starts with it, and
// the program sets it again after each reset.
inline constexpr std::uint16_t POINTER_SCREEN_MASK = 0x77FF;
inline constexpr std::uint16_t POINTER_CURSOR_MASK = 0x7700;

}  // namespace zolt
