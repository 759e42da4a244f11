// Pattern files in the page: the program's files are those of the browser file system that
// page.js keeps in IndexedDB, and a committed save is written back there at once, so that it
// is still there after the page is reloaded.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "patterns/file_system.h"

namespace zolt::web {

// The files of inner; after every committed replacement or new file, persist() is called. A
// new file is made without inner's create, which the browser's file system cannot do.
class persisting_file_system : public file_system {
 public:
  persisting_file_system(file_system& inner, std::function<void()> persist)
      : inner_(inner), persist_(std::move(persist)) {}

  std::unique_ptr<std::istream> open_for_reading(const std::string& name) override {
    return inner_.open_for_reading(name);
  }
  bool exists(const std::string& name) override { return inner_.exists(name); }
  std::unique_ptr<file_replacement> replace(const std::string& name) override;
  std::unique_ptr<file_replacement> create(const std::string& name) override;
  std::vector<std::string> list_files(
      const std::function<bool(std::string_view)>& wanted) override {
    return inner_.list_files(wanted);
  }
  // inner's count: every file committed here is put in place by inner.
  std::size_t changes() const override { return inner_.changes(); }

 private:
  std::unique_ptr<file_replacement> persisting(std::unique_ptr<file_replacement> r);

  file_system& inner_;
  std::function<void()> persist_;
};

}  // namespace zolt::web
