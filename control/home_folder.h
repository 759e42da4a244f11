// The folder of the user's own that `zolt --home` plays in: one under the XDG data home for
// each screen size, made on first use and filled with the installed pattern library, so that
// ZOLT started from a desktop menu (in whatever folder the launcher chose) has patterns to
// load and a place for its saves.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zolt {

// The value of an environment variable; none when it is not set.
using environment = std::function<std::optional<std::string>(const std::string& name)>;

// $XDG_DATA_HOME/zolt, or $HOME/.local/share/zolt when XDG_DATA_HOME is unset, empty or
// relative, where XDG data folders are looked for. None, with why in error, when
// HOME is needed and is unset, empty or relative.
std::optional<std::filesystem::path> zolt_data_home(const environment& env, std::string& error);

// Makes folder, with its parents, when nothing has its name, and copies into it the pattern
// files of library (none when there is no library). The copy is made under a temporary name
// and takes the folder's name only once whole, so an interrupted first start leaves no
// half-filled folder. A folder already there is left as it is, whatever it holds: the
// user's files are never replaced. False, with why in error, when it cannot be made.
bool make_home_folder(const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& library, std::string& error);

}  // namespace zolt
