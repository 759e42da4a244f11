#include "terminal/mouse_capability.h"

#include <gtest/gtest.h>

namespace zolt::term {
namespace {

TEST(mouse_capability, known_families_and_a_named_mouse_key_report_the_mouse) {
  const struct {
    const char* type;
    bool names_mouse_key;
    bool reports;
  } rows[] = {
      {"xterm", false, true},
      {"xterm-256color", false, true},
      {"tmux-256color", false, true},
      {"screen", false, true},
      {"screen.xterm-256color", false, true},
      {"rxvt-unicode-256color", false, true},
      // Other types go by their terminfo entry; the family must start the name.
      {"foot", true, true},
      {"vt220", false, false},
      {"my-xterm", false, false},
      {"dumb", false, false},
      {"", false, false},
      // The Linux console never does, though its entry names a mouse key.
      {"linux", true, false},
      {"linux-16color", true, false},
      {"linux", false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.type << (r.names_mouse_key ? " with kmous" : ""));
    EXPECT_EQ(reports_mouse(r.type, r.names_mouse_key), r.reports);
  }
}

}  // namespace
}  // namespace zolt::term
