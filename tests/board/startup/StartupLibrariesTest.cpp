// What the programs load before their windows show: the media libraries wait
// for the board's first recording or media probe and the player's first media
// open.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using namespace veltra::test;

namespace {

// The libraries an ELF64 program names in its dynamic section (what the
// loader maps before main). Empty when the file is not a readable ELF64.
std::vector<std::string> NeededLibraries(const std::filesystem::path& program) {
  std::ifstream in(program, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> needed;
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return needed;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return needed;
  auto section = [&](std::size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
    return s;
  };
  if (header.e_shoff + std::size_t{header.e_shnum} * header.e_shentsize > file.size()) return needed;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header.e_shnum) continue;
    const Elf64_Shdr strings = section(dynamic.sh_link);
    if (dynamic.sh_offset + dynamic.sh_size > file.size() ||
        strings.sh_offset + strings.sh_size > file.size())
      return needed;
    for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, file.data() + dynamic.sh_offset + at, sizeof entry);
      if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size)
        needed.emplace_back(file.data() + strings.sh_offset + entry.d_un.d_val);
    }
  }
  return needed;
}

}  // namespace

TEST(BoardStartLibraries, TheProgramsLeaveTheMediaLibrariesToTheFirstMediaUse) {
  for (const char* program : {"Veltra", "VeltraPlayer"}) {
    SCOPED_TRACE(program);
    const std::vector<std::string> needed = NeededLibraries(BinDir() / program);
    ASSERT_FALSE(needed.empty()) << "the program is an ELF64 program that names its libraries";
    // Qt itself is named: the reading above found the real list.
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libQt6Widgets.so.6"), needed.end());
    for (const std::string& library : needed)
      for (const char* media : {"libavformat", "libavcodec", "libavdevice", "libavutil", "libswscale",
                                "libswresample", "libavfilter", "libmpv"})
        EXPECT_NE(library.rfind(media, 0), 0u) << library << " is loaded before the window shows";
  }
}
