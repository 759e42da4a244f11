#include "web/web_files.h"

#include <string>
#include <utility>

namespace zolt::web {
namespace {

class persisting_replacement : public file_replacement {
 public:
  persisting_replacement(std::unique_ptr<file_replacement> inner,
                         const std::function<void()>& persist)
      : inner_(std::move(inner)), persist_(persist) {}
  bool write(std::string_view bytes) override { return inner_->write(bytes); }
  bool commit() override {
    const bool ok = inner_->commit();
    if (ok) persist_();
    return ok;
  }
  bool found_name_taken() const override { return inner_->found_name_taken(); }

 private:
  std::unique_ptr<file_replacement> inner_;
  const std::function<void()>& persist_;
};

// A new file in the page's folder: a replacement whose commit first makes sure that nothing
// has the name. The browser's file system has neither a rename that refuses a taken name nor
// hard links, so the usual commit of a new file cannot work there; but the folder lives in
// the page's memory and only this program writes it, so a name found free at the commit is
// still free when the rename comes.
class new_file : public file_replacement {
 public:
  new_file(std::unique_ptr<file_replacement> inner, file_system& files, std::string name)
      : inner_(std::move(inner)), files_(files), name_(std::move(name)) {}
  bool write(std::string_view bytes) override { return inner_ && inner_->write(bytes); }
  bool commit() override {
    if (!inner_) return false;
    if (files_.exists(name_)) {
      taken_ = true;
      inner_.reset();  // the temporary goes, and what has the name stays
      return false;
    }
    return inner_->commit();
  }
  bool found_name_taken() const override {
    return taken_ || (inner_ && inner_->found_name_taken());
  }

 private:
  std::unique_ptr<file_replacement> inner_;
  file_system& files_;
  std::string name_;
  bool taken_ = false;
};

}  // namespace

std::unique_ptr<file_replacement> persisting_file_system::replace(const std::string& name) {
  return persisting(inner_.replace(name));
}

std::unique_ptr<file_replacement> persisting_file_system::create(const std::string& name) {
  std::unique_ptr<file_replacement> r = inner_.replace(name);
  if (!r) return nullptr;
  return persisting(std::make_unique<new_file>(std::move(r), inner_, name));
}

std::unique_ptr<file_replacement> persisting_file_system::persisting(
    std::unique_ptr<file_replacement> r) {
  if (!r) return nullptr;
  return std::make_unique<persisting_replacement>(std::move(r), persist_);
}

}  // namespace zolt::web
