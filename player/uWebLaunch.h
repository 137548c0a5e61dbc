// uWebLaunch: the web-launch descriptor (".VLX") a web page hands the
// player: title, media address, lesson address and the lesson's local file
// name, in an 8-bit form of scrambled hexadecimal fields or a UTF-16 form,
// each with a used flag. Reading it checks what it names before anything
// touches the disk or the network: the addresses must be http or https and
// the file name a plain name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veltra::player {

// The sizes of the two forms; the first byte tells them apart (0: UTF-16).
constexpr std::size_t kDescriptor8Size = 1025;
constexpr std::size_t kDescriptor16Size = 2041;
// The scrambler's start key, shared with whatever writes descriptors.
constexpr std::uint16_t kDescriptorStartKey = 0x6B2D;

struct TDescriptor {
  std::u16string Title, MediaURL, ContentsURL, FileName;
};

enum class TDescriptorProblem {
  None,
  Used,        // the used flag is set
  Damaged,     // a field of the 8-bit form is not hexadecimal
  Incomplete,  // no media address, lesson address or file name
  Scheme,      // an address is not http or https
  Name,        // the file name is not a plain name
};

struct TDescriptorRead {
  TDescriptorProblem Problem = TDescriptorProblem::None;
  // The fields were read (they replace the last descriptor's even when
  // the checks below them refuse it).
  bool FieldsRead = false;
  TDescriptor Fields;
};

// Reads a descriptor from the first bytes of its file (missing bytes count
// as zero). codePage: of the 8-bit form's descrambled text.
[[nodiscard]] TDescriptorRead ReadDescriptor(std::span<const std::uint8_t> bytes, int codePage);

// The 8-bit form of the fields, as a web page writes it (each at most 127
// characters of the code page, since a scrambled character takes two).
[[nodiscard]] std::string WriteDescriptor8(const TDescriptor& d, int codePage, bool used = false);
// The UTF-16 form (each field at most 255 units); an empty title keeps the
// first byte 0.
[[nodiscard]] std::string WriteDescriptor16(const TDescriptor& d, bool used = false);

// A name that stays in the folder it is joined to and that a file can bear:
// not empty, no separator, no drive, not "." or "..", no control character,
// no lone surrogate, at most 255 bytes on disk (shared/uOutsideName.h).
[[nodiscard]] bool IsPlainFileName(std::u16string_view name);

}  // namespace veltra::player
