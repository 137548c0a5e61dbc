// TIniFile on a language file: 19 sections, 300 numbered keys in all. The
// board reads every text of its language at start, so loading the file and
// looking up each key once is the path that counts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace {

using veltra::platform::TIniFile;

constexpr int kSections = 19;
constexpr int kKeys = 300;

// Owns a fresh temporary folder for its whole lifetime; keys lists the pairs written to the file,
// so each lookup in the benchmarks finds an entry.
struct LanguageFile {
  std::filesystem::path folder;
  std::filesystem::path path;
  std::vector<std::pair<std::u16string, std::u16string>> keys;  // section, key

  LanguageFile() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-inifile-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    path = folder / "ENG.lng";
    std::u16string text;
    for (int s = 0; s < kSections; ++s) {
      const std::u16string section = veltra::platform::Utf8ToUtf16("Section" + std::to_string(s));
      text += u"[" + section + u"]\r\n";
      // Deals the keys out in strides of 19: section 3 gets k = 3, 22, 41 and so on, written as
      // 103, 122, 141. Sections 0 to 14 hold 16 keys, the last four 15, together 300.
      for (int k = s; k < kKeys; k += kSections) {
        const std::u16string key = veltra::platform::Utf8ToUtf16(std::to_string(100 + k));
        text += key + u"=Text number " + key + u" of the user interface, with some words\r\n";
        keys.emplace_back(section, key);
      }
      text += u"\r\n";
    }
    std::string bytes = "\xFF\xFE";  // language files are UTF-16 with a BOM
    // Low byte first, to match the FF FE mark: '[' becomes 5B 00.
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // reader opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~LanguageFile() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Built on the first call, which both benchmarks make before their timed loops, and removed at
// program exit.
const LanguageFile& File() {
  static const LanguageFile file;
  return file;
}

void BM_LoadAndReadEveryKey(benchmark::State& state) {
  const LanguageFile& file = File();
  for (auto _ : state) {
    const TIniFile ini(file.path);
    for (const auto& [section, key] : file.keys) benchmark::DoNotOptimize(ini.ReadString(section, key, u""));
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_LoadAndReadEveryKey);

void BM_ReadEveryKeyOfALoadedFile(benchmark::State& state) {
  const LanguageFile& file = File();
  // Loaded once outside the loop, so only the lookups are timed.
  const TIniFile ini(file.path);
  for (auto _ : state)
    for (const auto& [section, key] : file.keys) benchmark::DoNotOptimize(ini.ReadString(section, key, u""));
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ReadEveryKeyOfALoadedFile);

}  // namespace

BENCHMARK_MAIN();
