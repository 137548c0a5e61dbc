// What the fuzz targets share: a broken promise stops the run, a private
// folder for the whole run that is removed at exit, and the input written
// to a file.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace veltra::fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// A fresh folder of the target's own below the temporary folder, with the
// subfolders named; removed with everything in it when the run ends.
class TFuzzFolder {
 public:
  explicit TFuzzFolder(std::string_view target, std::initializer_list<const char*> subfolders = {}) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("fuzz-" + std::string(target) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    for (const char* sub : subfolders) std::filesystem::create_directories(path_ / sub);
  }
  ~TFuzzFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TFuzzFolder(const TFuzzFolder&) = delete;
  TFuzzFolder& operator=(const TFuzzFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The bytes as the whole content of the file (its folder made when missing).
inline void WriteBytes(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace veltra::fuzz
