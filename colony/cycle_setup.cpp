#include "colony/cycle_setup.h"

namespace zolt {

void prepare_cycle(console& con, colony& col, std::int16_t is_ega) {
  con.mode = display_mode::from_probe(is_ega);
  con.set_text_mode();
  col.init_grid();  // after the mode: reset_bounds reads its row_limit
  con.set_tall_mode();
}

}  // namespace zolt
