// The device over a real terminal: ncursesw shows the screen model in the top-left 80 x 25
// or 80 x 43 of the terminal, our own parser turns what the terminal sends into PC keys and
// mouse reports, and the terminal's modes (raw input, mouse reporting, the alternate screen,
// the cursor) are restored on every way out: normal ends, termination signals and crashes.
// terminal/ is the only code that knows about curses; device_impl.h says which file does
// which of the device's jobs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/device.h"

namespace zolt {

class terminal_device : public device {
 public:
  struct options {
    int in_fd = 0;
    int out_fd = 1;
    // The terminal type; the environment's TERM when empty, and then COLORTERM,
    // XTERM_VERSION and MLTERM say what more it shows.
    std::string term;
    // Restore the terminal on SIGINT, SIGTERM, SIGHUP and crash signals. Off in tests that
    // run the device inside the test process.
    bool handle_signals = true;
  };

  // Takes over the terminal; nullptr with a reason in error when it cannot.
  static std::unique_ptr<terminal_device> open(const options& opts, std::string& error);
  ~terminal_device() override;

  nanos now() override;
  void wait_input(nanos deadline, input_sink& in) override;
  void show(const screen& model, const std::optional<pointer_overlay>& pointer,
            input_sink& in) override;
  void bell() override;
  bool has_tall_display() override;
  bool has_mouse() override;

  struct impl;

 private:
  class lend_sink;
  explicit terminal_device(std::unique_ptr<impl> p);
  std::unique_ptr<impl> impl_;
};

}  // namespace zolt
