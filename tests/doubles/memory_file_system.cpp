/*
 * Keeps files as map entries and imitates saving through a temporary. replace and create both go
 * through begin, which hands out a replacement that writes to its own temporary entry. Only a
 * successful commit moves those contents to the final name and raises the change count. The
 * replacement works directly on the file system's map, fault switches and counter.
 */
#include "tests/doubles/memory_file_system.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace zolt {
namespace {

class memory_replacement : public file_replacement {
 public:
  memory_replacement(memory_file_system& fs, std::string name, std::string temporary,
                     bool keep_existing, std::size_t& changes)
      : fs_(fs),
        name_(std::move(name)),
        temporary_(std::move(temporary)),
        keep_existing_(keep_existing),
        changes_(changes) {
    // Makes an empty entry at once, so a commit without writes yields an empty file.
    fs_.files[temporary_];
  }
  ~memory_replacement() override {
    // Dropped without a commit, a replacement leaves the held name as it was.
    if (!done_) fs_.files.erase(temporary_);
  }

  bool write(std::string_view bytes) override {
    if (failed_) return false;
    std::string& contents = fs_.files[temporary_];
    std::size_t room = bytes.size();
    // With a limit of 10 and 8 bytes held, a write of 5 stores 2 and fails. The comparison keeps
    // the unsigned subtraction from wrapping.
    if (fs_.fail.disk_space)
      room = *fs_.fail.disk_space > contents.size() ? *fs_.fail.disk_space - contents.size() : 0;
    contents.append(bytes.substr(0, std::min(room, bytes.size())));
    failed_ = room < bytes.size();
    return !failed_;
  }

  bool commit() override {
    done_ = true;
    // These go in before the name check, so a create finds them and a replace overwrites them;
    // clearing limits them to one commit.
    for (auto& [name, contents] : fs_.fail.made_meanwhile)
      fs_.files[name] = std::move(contents);
    fs_.fail.made_meanwhile.clear();
    // Set only when nothing else failed, so a caller can tell a taken name from a failed write or
    // rename.
    name_taken_ = !failed_ && !fs_.fail.commit_fails && keep_existing_ && fs_.exists(name_);
    if (failed_ || fs_.fail.commit_fails || name_taken_) {
      fs_.files.erase(temporary_);
      return false;
    }
    fs_.files[name_] = std::move(fs_.files[temporary_]);
    fs_.files.erase(temporary_);
    ++changes_;
    return true;
  }

  bool found_name_taken() const override { return name_taken_; }

 private:
  memory_file_system& fs_;
  std::string name_, temporary_;
  bool keep_existing_;
  std::size_t& changes_;
  bool name_taken_ = false;
  bool failed_ = false;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<std::istream> memory_file_system::open_for_reading(const std::string& name) {
  const auto it = files.find(name);
  if (it == files.end() || fail.unreadable.count(name) != 0) return nullptr;
  return std::make_unique<std::istringstream>(it->second);
}

std::unique_ptr<file_replacement> memory_file_system::replace(const std::string& name) {
  return begin(name, false);
}

std::unique_ptr<file_replacement> memory_file_system::create(const std::string& name) {
  return begin(name, true);
}

std::unique_ptr<file_replacement> memory_file_system::begin(const std::string& name,
                                                            bool keep_existing) {
  if (fail.cannot_create) return nullptr;
  // The number rises with each replacement, so several in progress keep separate temporaries.
  return std::make_unique<memory_replacement>(
      *this, name, ".zolt-" + std::to_string(++temporaries_made_) + ".tmp", keep_existing,
      changes_);
}

std::vector<std::string> memory_file_system::list_files(
    const std::function<bool(std::string_view)>& wanted) {
  // The map is ordered, so names come out sorted, temporaries in progress included if wanted
  // accepts them.
  std::vector<std::string> names;
  for (const auto& entry : files)
    if (wanted(entry.first)) names.push_back(entry.first);
  return names;
}

}  // namespace zolt
