// Fuzzes the archive reader over arbitrary bytes: opening from memory, the
// member list, reading every member into memory within bounds, and the
// extraction of all members into a fresh folder. Whatever the bytes, nothing
// may appear beside that folder, only plain regular files inside it, and an
// extracted file must hold what reading the member into memory gives.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Archive.h"

namespace {

using veltra::fuzz::TFuzzFolder;

namespace fs = std::filesystem;
using veltra::platform::IsPlainMemberName;
using veltra::platform::TZipReader;
using veltra::platform::TZipReadOptions;

constexpr std::uint64_t kMaxMemberBytes = 1 << 20;

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One sandbox for the whole run, removed at exit; each input extracts into
  // sandbox/play, made anew.
  static const TFuzzFolder sandbox("archive");
  const fs::path play = sandbox.Path() / "play";
  std::error_code ec;
  fs::remove_all(play, ec);
  if (!fs::create_directory(play)) std::abort();

  TZipReadOptions options;
  options.MaxMembers = 256;
  options.MaxTotalBytes = 8 << 20;
  // The last byte picks a single-byte or a double-byte code page for names.
  options.CodePage = size > 0 && (data[size - 1] & 1) ? 949 : 1252;

  TZipReader reader(std::vector<std::uint8_t>(data, data + size), options);
  if (!reader.IsOpen()) {
    if (reader.Error().empty() || !reader.Members().empty()) std::abort();
    return 0;
  }
  std::vector<std::vector<std::uint8_t>> contents(reader.Members().size());
  std::vector<bool> readable(reader.Members().size(), false);
  for (std::size_t i = 0; i < reader.Members().size(); ++i) {
    const auto& member = reader.Members()[i];
    auto read = reader.ReadMember(member.Name, kMaxMemberBytes);
    if (!read.Ok() && !read.Bytes.empty()) std::abort();
    // A second member of a name is never the one read by that name.
    if (!member.Problem.empty()) continue;
    if (read.Ok() && read.Bytes.size() != member.Size) std::abort();
    readable[i] = read.Ok();
    contents[i] = std::move(read.Bytes);
  }

  const auto result = reader.ExtractAll(play);
  for (const auto& entry : fs::directory_iterator(sandbox.Path()))
    if (entry.path() != play) std::abort();  // something escaped the target
  // Only members, under their own names: no temporary file may stay behind.
  std::set<std::string> names;
  for (const auto& member : reader.Members()) names.insert(member.Name);
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(play)) {
    const std::string name = entry.path().filename().string();
    if (!fs::is_regular_file(fs::symlink_status(entry.path()))) std::abort();
    if (!IsPlainMemberName(name) || names.count(name) == 0) std::abort();
    ++files;
  }
  if (result.Ok()) {
    if (files != reader.Members().size()) std::abort();
    for (std::size_t i = 0; i < reader.Members().size(); ++i) {
      const auto& member = reader.Members()[i];
      if (!member.Problem.empty()) std::abort();
      const auto onDisk = ReadBytes(play / member.Name);
      if (onDisk.size() != member.Size) std::abort();
      if (readable[i] && onDisk != contents[i]) std::abort();
    }
  }
  return 0;
}
