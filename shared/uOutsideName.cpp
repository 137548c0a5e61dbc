/*
 * Turns UTF-16 text into file system paths by two routes. The checking route
 * (PlainNameFromOutside, PathFromOutside) tests the UTF-16 units first, then converts to UTF-8 and
 * measures the bytes, and returns either a path or the first fault met. The mending route
 * (PathOfText) refuses nothing and replaces what cannot be converted. Both rest on Utf8Of, which
 * reports a lone surrogate by an empty optional. No state is kept between calls.
 */
#include "shared/uOutsideName.h"

#include <QString>
#include <optional>

namespace veltra {

namespace {

bool IsControl(char16_t c) {
  return c < 0x20 || c == 0x7F;
}

// UTF-8 of a UTF-16 text; nothing when it holds a lone surrogate. Written
// here rather than left to std::filesystem::path, whose conversion throws.
std::optional<std::string> Utf8Of(std::u16string_view text) {
  std::string out;
  // Three bytes a unit is the upper bound, since a surrogate pair spends two units on four bytes;
  // the string never has to grow.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The length is tested first, so a high surrogate at the very end is refused without reading
      // past the text.
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of i then passes over the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

TOutsideName Refused(TNameFault fault) {
  return TOutsideName{fault, {}};
}

}  // namespace

TOutsideName PlainNameFromOutside(std::u16string_view text) {
  if (text.empty() || text == u".") return Refused(TNameFault::Empty);
  // Dots pass the loop below, so "." and ".." have to be caught as whole texts; "..." or "a..b" is
  // accepted.
  if (text == u"..") return Refused(TNameFault::Parent);
  for (char16_t c : text) {
    if (IsControl(c)) return Refused(TNameFault::Control);
    if (c == u'/' || c == u'\\' || c == u':') return Refused(TNameFault::Separator);
  }
  std::optional<std::string> utf8 = Utf8Of(text);
  if (!utf8) return Refused(TNameFault::NotText);
  // The limit counts bytes, not characters: 100 characters of three bytes each make 300 and are
  // refused.
  if (utf8->size() > kMaxNameBytes) return Refused(TNameFault::TooLong);
  return TOutsideName{TNameFault::None, std::filesystem::path(std::move(*utf8))};
}

TOutsideName PathFromOutside(std::u16string_view text) {
  if (text.empty()) return Refused(TNameFault::Empty);
  for (char16_t c : text)
    if (IsControl(c)) return Refused(TNameFault::Control);
  std::optional<std::string> utf8 = Utf8Of(text);
  if (!utf8) return Refused(TNameFault::NotText);
  if (utf8->size() > kMaxPathBytes) return Refused(TNameFault::TooLong);
  std::size_t start = 0;
  // The bound includes size() so that the last component is measured too. For "a/" the components
  // are "a" and an empty one; empty components pass, so leading and doubled slashes are allowed.
  while (start <= utf8->size()) {
    const std::size_t end = std::min(utf8->find('/', start), utf8->size());
    if (end - start > kMaxNameBytes) return Refused(TNameFault::TooLong);
    start = end + 1;
  }
  return TOutsideName{TNameFault::None, std::filesystem::path(std::move(*utf8))};
}

std::filesystem::path PathOfText(std::u16string_view text) {
  if (std::optional<std::string> utf8 = Utf8Of(text)) return std::filesystem::path(std::move(*utf8));
  std::u16string mended(text);
  for (std::size_t i = 0; i < mended.size(); ++i) {
    const char16_t c = mended[i];
    // A proper pair is stepped over whole; only a half without its partner is replaced, one unit
    // for one unit, so the indexes stay valid.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < mended.size() && mended[i + 1] >= 0xDC00 &&
        mended[i + 1] <= 0xDFFF)
      ++i;
    else if (c >= 0xD800 && c <= 0xDFFF)
      mended[i] = 0xFFFD;
  }
  return std::filesystem::path(Utf8Of(mended).value_or(std::string()));
}

bool IsPlainOutsideName(std::u16string_view text) {
  return PlainNameFromOutside(text).Ok();
}

std::u16string NameFaultText(TNameFault fault) {
  switch (fault) {
    case TNameFault::None:
      return {};
    case TNameFault::Empty:
      return u"the name is empty";
    case TNameFault::NotText:
      return u"the name holds a character that no file name can hold (a lone UTF-16 surrogate)";
    case TNameFault::Separator:
      return u"the name holds a folder separator or a drive";
    case TNameFault::Parent:
      return u"the name leads to the parent folder";
    case TNameFault::Control:
      return u"the name holds a control character";
    case TNameFault::TooLong:
      return u"the name is longer than a file name may be";
  }
  return {};
}

std::u16string PathText(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU16String();
}

}  // namespace veltra
