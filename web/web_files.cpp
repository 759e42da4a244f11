#include "web/web_files.h"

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

}  // namespace

std::unique_ptr<file_replacement> persisting_file_system::replace(const std::string& name) {
  return persisting(inner_.replace(name));
}

std::unique_ptr<file_replacement> persisting_file_system::create(const std::string& name) {
  return persisting(inner_.create(name));
}

std::unique_ptr<file_replacement> persisting_file_system::persisting(
    std::unique_ptr<file_replacement> r) {
  if (!r) return nullptr;
  return std::make_unique<persisting_replacement>(std::move(r), persist_);
}

}  // namespace zolt::web
