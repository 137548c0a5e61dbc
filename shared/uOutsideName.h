// uOutsideName: the one place where a text read from outside the program (a
// web-launch descriptor, a lesson's or a project's records, an archive's
// member, a settings or language file, a packet, a name handed over by a
// second start) becomes a file system path or a file name. The conversion
// is checked and never throws: a text that holds a lone UTF-16 surrogate
// cannot be written as a file name at all, and one with a separator, "..",
// a control character or more bytes than a file name may take would name
// another file than the one meant. What is refused comes back with its
// fault, for a message at the caller's edge.
//
// Both programs use it; the board's and the player's "plain name" checks
// are made of it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace veltra {

enum class TNameFault {
  None,
  Empty,      // nothing, or only "." or ".."
  NotText,    // a lone UTF-16 surrogate: no file name can hold it
  Separator,  // a folder separator or a drive colon in a plain name
  Parent,     // ".." as a name or a path component
  Control,    // a control character (NUL included)
  TooLong,    // more bytes than a file name or a path may take
};

struct TOutsideName {
  TNameFault Fault = TNameFault::None;
  // The path (UTF-8 on disk); empty unless Fault is None.
  std::filesystem::path Path;
  [[nodiscard]] bool Ok() const { return Fault == TNameFault::None; }
};

// The longest file name and path the file system takes, in UTF-8 bytes.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxPathBytes = 4095;

// A plain file name: one component that stays in the folder it is joined
// to. Refuses empty, ".", "..", "/", "\\", ":", control characters, lone
// surrogates and names of more than kMaxNameBytes bytes.
[[nodiscard]] TOutsideName PlainNameFromOutside(std::u16string_view text);

// A path, absolute or relative, as a user or another program named it:
// refuses lone surrogates, control characters, an empty text and more than
// kMaxPathBytes bytes (each component at most kMaxNameBytes). ".." is
// allowed here: a path the user gave may climb.
[[nodiscard]] TOutsideName PathFromOutside(std::u16string_view text);

// True when PlainNameFromOutside accepts the text.
[[nodiscard]] bool IsPlainOutsideName(std::u16string_view text);

// A path from a text the program holds as its own (its folders, a name
// the user chose, a name checked where it came in): never throws. A lone
// surrogate, which no file name can hold, becomes U+FFFD, so that such a
// text names no file the user has rather than stopping the program.
[[nodiscard]] std::filesystem::path PathOfText(std::u16string_view text);

// The fault in a sentence (English, for the trace and for details shown
// after a translated message).
[[nodiscard]] std::u16string NameFaultText(TNameFault fault);

// A path's text for a message or the trace; never throws, whatever bytes
// the path holds (a byte that is no UTF-8 shows as U+FFFD).
[[nodiscard]] std::u16string PathText(const std::filesystem::path& path);

}  // namespace veltra
