/*
 * Converts web-launch descriptors between their file bytes and four text fields. ReadDescriptor
 * picks the form by the first byte, refuses a used one before decoding anything, and then checks
 * the fields; the two writers place fields by the same offset tables the reader uses, so both
 * sides must change together.
 */
#include "player/uWebLaunch.h"

#include "platform/CodePage.h"
#include "platform/HttpClient.h"
#include "player/uPub.h"
#include "shared/uOutsideName.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>

namespace veltra::player {

namespace {

// An 8-bit slot is one length byte and up to 255 characters; a UTF-16 slot is 255 units of two
// bytes. Four slots fill 1024 or 2040 bytes, and the used flag is the byte after them.
constexpr std::size_t kOffsets8[4] = {0, 256, 512, 768};
constexpr std::size_t kOffsets16[4] = {0, 510, 1020, 1530};
constexpr std::size_t kFieldUnits = 255;

std::u16string* Field(TDescriptor& d, int i) {
  switch (i) {
    case 0:
      return &d.Title;
    case 1:
      return &d.MediaURL;
    case 2:
      return &d.ContentsURL;
    default:
      return &d.FileName;
  }
}

const std::u16string& Field(const TDescriptor& d, int i) { return *Field(const_cast<TDescriptor&>(d), i); }

bool IsWebAddress(const std::u16string& address) {
  return platform::IsHttpAddress(QUrl(QString::fromStdU16String(address), QUrl::TolerantMode));
}

}  // namespace

bool IsPlainFileName(std::u16string_view name) {
  return IsPlainOutsideName(name);
}

TDescriptorRead ReadDescriptor(std::span<const std::uint8_t> bytes, int codePage) {
  TDescriptorRead r;
  auto at = [&bytes](std::size_t i) -> std::uint8_t { return i < bytes.size() ? bytes[i] : 0; };
  if (at(0) != 0) {
    if (at(kDescriptor8Size - 1) != 0) {
      r.Problem = TDescriptorProblem::Used;
      return r;
    }
    for (int i = 0; i < 4; ++i) {
      const std::size_t base = kOffsets8[i];
      std::string hex;
      for (std::size_t k = 0; k < at(base); ++k) hex.push_back(static_cast<char>(at(base + 1 + k)));
      const std::optional<std::string> plain = DescrambleText(hex, kDescriptorStartKey);
      if (!plain) {
        r.Problem = TDescriptorProblem::Damaged;
        return r;
      }
      // A NUL inside a field ends it, as it ends a text of the code page.
      *Field(r.Fields, i) = platform::FromCodePage(std::string_view(*plain).substr(0, plain->find('\0')), codePage);
    }
  } else {
    if (at(kDescriptor16Size - 1) != 0) {
      r.Problem = TDescriptorProblem::Used;
      return r;
    }
    for (int i = 0; i < 4; ++i) {
      std::u16string& f = *Field(r.Fields, i);
      for (std::size_t k = 0; k < kFieldUnits; ++k) {
        const std::size_t o = kOffsets16[i] + 2 * k;
        // Low byte first: 0x41, 0x00 gives U+0041. A zero unit ends the field, but one that fills
        // all 255 units has no terminator and ends by the loop's limit.
        const auto unit = static_cast<char16_t>(at(o) | (at(o + 1) << 8));
        if (unit == 0) break;
        f.push_back(unit);
      }
    }
  }
  r.FieldsRead = true;
  const TDescriptor& d = r.Fields;
  // The first failing check decides the problem, so a missing file name hides a wrong scheme. The
  // title is not checked and may be empty.
  if (d.MediaURL.empty() || d.ContentsURL.empty() || d.FileName.empty())
    r.Problem = TDescriptorProblem::Incomplete;
  else if (!IsWebAddress(d.MediaURL) || !IsWebAddress(d.ContentsURL))
    r.Problem = TDescriptorProblem::Scheme;
  else if (!IsPlainFileName(d.FileName))
    r.Problem = TDescriptorProblem::Name;
  return r;
}

std::string WriteDescriptor8(const TDescriptor& d, int codePage, bool used) {
  std::string out(kDescriptor8Size, '\0');
  for (int i = 0; i < 4; ++i) {
    std::string hex = ScrambleText(platform::ToCodePage(Field(d, i), codePage), kDescriptorStartKey);
    // 130 single-byte characters make 260 digits and are cut to 254, which keeps 127 whole pairs
    // and fits the length byte.
    hex.resize(std::min<std::size_t>(hex.size(), 254));
    out[kOffsets8[i]] = static_cast<char>(hex.size());
    std::copy(hex.begin(), hex.end(), out.begin() + static_cast<std::ptrdiff_t>(kOffsets8[i] + 1));
  }
  out[kDescriptor8Size - 1] = used ? 1 : 0;
  return out;
}

std::string WriteDescriptor16(const TDescriptor& d, bool used) {
  std::string out(kDescriptor16Size, '\0');
  for (int i = 0; i < 4; ++i) {
    const std::u16string& f = Field(d, i);
    // Longer fields are cut at 255 units; after shorter ones the zeros already in the buffer mark
    // the end.
    for (std::size_t k = 0; k < std::min(f.size(), kFieldUnits); ++k) {
      out[kOffsets16[i] + 2 * k] = static_cast<char>(f[k] & 0xFF);
      out[kOffsets16[i] + 2 * k + 1] = static_cast<char>(f[k] >> 8);
    }
  }
  out[kDescriptor16Size - 1] = used ? 1 : 0;
  return out;
}

}  // namespace veltra::player
