// Files held in memory for tests, as a file_system: what a test puts in `files` can be read,
// replacements show their temporaries until they end, and faults can be switched on to make
// creating, writing, committing or reading fail.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "patterns/file_system.h"

namespace zolt {

class memory_file_system : public file_system {
 public:
  struct faults {
    bool cannot_create = false;                  // replace answers nullptr
    std::optional<std::size_t> disk_space = {};  // bytes a temporary takes before writes fail
    bool commit_fails = false;                   // the final rename fails
    std::set<std::string> unreadable = {};       // held, but may not be opened for reading
    // Files another program puts in place just before the next commit, as between a check
    // that a name is free and the save under it.
    std::map<std::string, std::string> made_meanwhile = {};
  };

  // Name to contents. A replacement in progress shows here as its temporary, ".zolt-<n>.tmp",
  // which is removed or renamed when the replacement ends.
  std::map<std::string, std::string> files;
  faults fail;

  std::unique_ptr<std::istream> open_for_reading(const std::string& name) override;
  bool exists(const std::string& name) override { return files.count(name) != 0; }
  // REQUIRES: the replacement ends before this file system does.
  std::unique_ptr<file_replacement> replace(const std::string& name) override;
  // Its commit refuses a name that is held by then, as the real one does.
  std::unique_ptr<file_replacement> create(const std::string& name) override;
  // Every file held counts as a regular one.
  std::vector<std::string> list_files(const std::function<bool(std::string_view)>& wanted) override;
  // The commits that succeeded; a test that puts a file in `files` itself changes the folder
  // behind the program's back, as another program would.
  std::size_t changes() const override { return changes_; }

 private:
  std::unique_ptr<file_replacement> begin(const std::string& name, bool keep_existing);

  int temporaries_made_ = 0;
  std::size_t changes_ = 0;
};

}  // namespace zolt
