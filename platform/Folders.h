// The folders the programs live with: the user's documents folder (settings),
// the program folder (resources), and the private temporary folder under which
// every work folder is made.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace veltra::platform {

// The user's documents folder (XDG documents folder, else ~/Documents); not
// created here.
std::filesystem::path DocumentsFolder();

// The folder of the running executable; resources are copied beside it.
std::filesystem::path ProgramFolder();

// The temporary folder of this user: $TMPDIR when it is set and private (a
// real folder owned by the user that no one else can write to); when $TMPDIR
// is a shared folder (like /tmp), a private folder "veltra-<uid>" made inside
// it; without $TMPDIR, "Veltra/tmp" in the user's cache folder. A private
// folder is created with mode 0700, and one that exists must be a real folder
// (not a link) owned by the user; its mode is tightened to 0700 when needed.
// Empty when no such folder can be had.
std::optional<std::filesystem::path> PrivateTempFolder();

// True when the path is a real folder (not a link) owned by this user that
// neither group nor others can write to.
bool IsPrivateFolder(const std::filesystem::path& folder);

// Deletes `name` inside the private folder `base` (without following links)
// and creates it anew, empty. `name` must be a plain name (no separator, not
// "." or ".."), and `base` must be private. False on any failure.
[[nodiscard]] bool RecreateFolderIn(const std::filesystem::path& base, std::string_view name);

}  // namespace veltra::platform
