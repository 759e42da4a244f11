/*
 * Writes fixed text straight to the console, each screen starting with a full clear, so nothing of
 * the previous page, its prompt or the echoed key remains. The instruction pages share one wait,
 * while the title returns at once and stays up for its caller.
 */
#include "menus/title_pages.h"

#include "pc/attribute.h"

namespace zolt {
namespace {

// Every page waits at the same prompt. A key typed before the prompt showed is dropped, and
// the key that turns the page is echoed behind it.
void wait_for_page_key(console& con) {
  // The row is fixed, so a page's text must end above it; the longest, the examples, moves down 15
  // lines.
  con.set_cursor(22, 0);
  con.print("(* any key continues *) ");
  con.discard_key();
  con.read_key_echo();
}

}  // namespace

void show_title(console& con) {
  con.clear_screen(pc::SCREEN_FILL);
  con.set_cursor(1, 28);
  con.print("THE GAME OF ZOLT\n\n");
}

void show_instructions(console& con) {
  con.clear_screen(pc::SCREEN_FILL);
  con.print("ZOLT simulates the growth of a colony of animalcules in a \"");
  // Only the height follows the mode: a row_limit of 25 prints "80 by 24 World".
  con.printf("%1d by %1d World\".\n", 80, con.mode.row_limit - 1);
  con.print("\nWhether a cell is born, lives or dies depends on the number of living\n");
  con.print("animalcules near by.  If a cell is empty and has exactly 3 neighbors, it\n");
  con.print("will be born in the next generation.  If it is alive and has 2 or 3\n");
  con.print("neighbors, it will stay alive.  Otherwise, it either dies of loneliness\n");
  con.print("or suffocates from overcrowding.\n");
  wait_for_page_key(con);

  con.clear_screen(pc::SCREEN_FILL);
  con.print("Here are some examples\n\n");
  con.print("                                            *\n");
  con.print("                       ***   becomes        *         the next generation\n");
  con.print("                                            *\n\n\n");
  // In the full block the corners have 3 neighbors and stay, the edge cells have 5 and the centre
  // 8, so they die; the cell outside each side's middle has 3 and is born.
  con.print("                                            *\n");
  con.print("                       ***                 * *\n");
  con.print("                       ***   becomes      *   *      the next generation\n");
  con.print("                       ***                 * *\n");
  con.print("                                            *\n\n\n");
  // Each cell has one neighbor and dies, and no empty cell has 3, so the result is blank.
  con.print("                       **    becomes                 the next generation\n");
  wait_for_page_key(con);

  con.clear_screen(pc::SCREEN_FILL);
  con.print("                 Entering cells into the pattern\n\n");
  con.print("The Microsoft mouse is used to locate the desired cell. Pressing and\n");
  con.print("releasing the left button will place a cell in a vacant position, or\n");
  con.print("erase a cell from an occupied one.  When the pattern is complete,\n");
  con.print("press and release the right button to start the program.\n\n");
  wait_for_page_key(con);
}

}  // namespace zolt
