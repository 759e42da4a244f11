#include "web/web_files.h"

#include <string>
#include <utility>

namespace zolt::web {
namespace {

// New contents for a file of the folder: written to inner's temporary and held here too, so
// that the commit can store them before inner puts them in place. Storage first: a file the
// storage refused is never in the folder, and so never shown as saved.
class stored_replacement : public file_replacement {
 public:
  stored_replacement(std::unique_ptr<file_replacement> inner, file_system& files,
                     page_storage& storage, std::string name, bool only_if_new)
      : inner_(std::move(inner)),
        files_(files),
        storage_(storage),
        name_(std::move(name)),
        only_if_new_(only_if_new) {}

  bool write(std::string_view bytes) override {
    if (!inner_ || !inner_->write(bytes)) return false;
    bytes_ += bytes;
    return true;
  }
  bool commit() override {
    if (!inner_) return false;
    // Something in memory that storage does not keep (a folder) has the name as well.
    if (only_if_new_ && files_.exists(name_)) return give_up(true);
    switch (storage_.store(name_, bytes_, only_if_new_)) {
      case page_storage::stored::ok:
        return inner_->commit();
      case page_storage::stored::name_taken:
        // Another tab made the file meanwhile: it is brought in, and stays as that tab saved it.
        give_up(true);
        storage_.pull(name_);
        return false;
      case page_storage::stored::failed:
        break;
    }
    return give_up(false);
  }
  bool found_name_taken() const override {
    return taken_ || (inner_ && inner_->found_name_taken());
  }

 private:
  // The temporary goes, and what has the name stays.
  bool give_up(bool taken) {
    taken_ = taken;
    inner_.reset();
    return false;
  }

  std::unique_ptr<file_replacement> inner_;
  file_system& files_;
  page_storage& storage_;
  std::string name_;
  bool only_if_new_;
  std::string bytes_;
  bool taken_ = false;
};

}  // namespace

std::unique_ptr<std::istream> persisting_file_system::open_for_reading(const std::string& name) {
  storage_.pull(name);
  return inner_.open_for_reading(name);
}

bool persisting_file_system::exists(const std::string& name) {
  storage_.pull(name);
  return inner_.exists(name);
}

std::vector<std::string> persisting_file_system::list_files(
    const std::function<bool(std::string_view)>& wanted) {
  storage_.pull_all();
  return inner_.list_files(wanted);
}

std::unique_ptr<file_replacement> persisting_file_system::replace(const std::string& name) {
  return stored(name, false);
}

// The browser's file system in memory has neither a rename that refuses a taken name nor
// hard links; the storage refuses a taken name instead, in the step that stores the file,
// and the rename in memory follows at once, nothing of the page running in between.
std::unique_ptr<file_replacement> persisting_file_system::create(const std::string& name) {
  return stored(name, true);
}

std::unique_ptr<file_replacement> persisting_file_system::stored(const std::string& name,
                                                                 bool only_if_new) {
  std::unique_ptr<file_replacement> r = inner_.replace(name);
  if (!r) return nullptr;
  return std::make_unique<stored_replacement>(std::move(r), inner_, storage_, name, only_if_new);
}

}  // namespace zolt::web
