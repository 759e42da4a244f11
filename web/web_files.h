// Pattern files in the page: the program works on a folder in the page's memory, and the
// browser's storage (IndexedDB, shared by every tab of the page) keeps each file as a record
// of its own. A committed file is stored alone before it takes its name in memory, so that a
// save never removes or replaces what another tab stored; and what other tabs stored is
// brought into memory before the program looks at the folder, so that it sees their files as
// it would see another program's on a disk.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "patterns/file_system.h"

namespace zolt::web {

// The browser's storage of the folder, as the program's side sees it (page.js and storage.js
// are the other side). Names are those the program gives its file system: relative ones are
// in the current directory.
class page_storage {
 public:
  enum class stored { ok, name_taken, failed };

  virtual ~page_storage() = default;
  // Brings into memory every file of the folder that another tab stored or replaced since
  // this tab last saw it.
  virtual void pull_all() = 0;
  // The same for one name only.
  virtual void pull(const std::string& name) = 0;
  // Stores bytes as the file name. With only_if_new, a name already stored is refused in the
  // same step, so that of two tabs making one name, one is refused. failed: the storage
  // would not take it (and the page says why).
  virtual stored store(const std::string& name, std::string_view bytes, bool only_if_new) = 0;
};

// The files of inner (the folder in memory), kept in storage: every commit is stored first
// and takes its name in inner only once stored; a name is looked up, and the folder listed,
// after what other tabs stored has been brought in. A new file is made without inner's
// create, which the browser's file system in memory cannot do: storage decides whether the
// name is free.
class persisting_file_system : public file_system {
 public:
  persisting_file_system(file_system& inner, page_storage& storage)
      : inner_(inner), storage_(storage) {}

  std::unique_ptr<std::istream> open_for_reading(const std::string& name) override;
  bool exists(const std::string& name) override;
  std::unique_ptr<file_replacement> replace(const std::string& name) override;
  std::unique_ptr<file_replacement> create(const std::string& name) override;
  std::vector<std::string> list_files(const std::function<bool(std::string_view)>& wanted) override;
  // inner's count: every file committed here is put in place by inner, and a file brought
  // in from another tab is a change this program did not make.
  std::size_t changes() const override { return inner_.changes(); }

 private:
  std::unique_ptr<file_replacement> stored(const std::string& name, bool only_if_new);

  file_system& inner_;
  page_storage& storage_;
};

}  // namespace zolt::web
