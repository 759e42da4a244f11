// The portable kernel: one row at a time in 64-bit words, changed cells drawn one by one or
// four at a time from tables.
#include "colony/kernels.h"
#include "colony/passes.h"

namespace zolt::kernels {

namespace {

using namespace passes;

void next_portable(rows& p, word runs, near_columns near) {
  next_near<word, 1>(p, runs, near);
}

change_summary apply_portable(rows& p, word runs, near_columns near, const colony_looks& looks) {
  return apply_near<draw_by_tables>(p, runs, near, looks);
}

}  // namespace

bool portable_supported() {
  return true;
}

[[gnu::flatten]] void portable_step(colony& col) {
  kernel_steps::generation<next_portable, apply_portable>(col);
}

}  // namespace zolt::kernels
