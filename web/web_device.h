// The device over a web page: the screen model is painted on the page's canvas, pointer and
// key events over it arrive as mouse reports and PC keystrokes, and every wait yields to the
// browser (the program's stack is set aside by Asyncify meanwhile), so that an idle page
// costs nothing. The page's side lives in page.js; this is the program's side.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "console/device.h"
#include "pc/display_mode.h"
#include "web/browser_input.h"

namespace zolt::web {

// An idle mouse poll of the editor or the list picker waits this long at most: those loops
// have nothing to do until input comes, and the page then sleeps.
inline constexpr nanos IDLE_POLL_WAIT_IN_PAGE = std::chrono::seconds(1);

class web_device : public device {
 public:
  // Converts a file the user chose (at path, named original on the user's disk) into the
  // working directory; returns what the conversion said, which the page gets back under the
  // import's own id. select: the pattern came from a link, and the next pick starts on it.
  using import_handler =
      std::function<std::string(const std::string& path, const std::string& original, bool select)>;
  // For a page that shows screen, the tall one or the short one. Imports are done between
  // the program's waits, when its stack is its own again.
  web_device(const pc::text_screen& screen, import_handler on_import);

  nanos now() override;
  void wait_input(nanos deadline, input_sink& in) override;
  void show(const screen& model, const std::optional<pointer_overlay>& pointer,
            input_sink& in) override;
  void bell() override;
  bool has_tall_display() override { return screen_ == pc::TALL_SCREEN; }
  bool has_mouse() override { return true; }
  // Every wake of the page is a browser task, and input wakes a wait at once.
  nanos idle_poll_wait() override { return IDLE_POLL_WAIT_IN_PAGE; }
  // The page shows the last screen under its end notice.
  bool keeps_screen_after_end() override { return true; }
  // The page offers a text field, and so the phone's own keyboard, while a line input waits.
  void line_input(bool waiting, std::size_t capacity) override;

 private:
  // Hands what the page has queued to in; true when there was any.
  bool take_arrived(input_sink& in);
  // Gives the browser its turn until input arrives or the clock reaches deadline; true
  // when input was handed to in.
  bool sleep_until(nanos deadline, input_sink& in);

  pc::text_screen screen_;
  import_handler on_import_;
  double start_ms_;
  nanos last_yield_{0};
  frame frame_;
};

}  // namespace zolt::web
