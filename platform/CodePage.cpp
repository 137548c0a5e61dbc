// Code page conversion through iconv, the language to code page table, and
// strict UTF-8 <-> UTF-16 helpers.
#include "platform/CodePage.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <utility>

namespace veltra::platform {

namespace {

bool IsInvalidDescriptor(iconv_t cd) {
  return cd == reinterpret_cast<iconv_t>(-1);
}

// One iconv descriptor per direction and code page, opened on first use and
// kept for the life of the thread: a descriptor carries conversion state and
// must not be shared between threads.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (auto& [key, cd] : converters_) iconv_close(cd);
  }

  // A descriptor from UTF-16LE to the code page (toCodePage) or back; a code
  // page iconv does not know is served by the default code page.
  iconv_t Get(int codePage, bool toCodePage) {
    const auto key = std::make_pair(codePage, toCodePage);
    if (auto it = converters_.find(key); it != converters_.end()) {
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return it->second;
    }
    const std::string name = CharsetName(codePage);
    iconv_t cd = toCodePage ? iconv_open(name.c_str(), "UTF-16LE") : iconv_open("UTF-16LE", name.c_str());
    if (IsInvalidDescriptor(cd)) {
      if (codePage == kDefaultCodePage) return cd;
      return Get(kDefaultCodePage, toCodePage);
    }
    converters_.emplace(key, cd);
    return cd;
  }

 private:
  static std::string CharsetName(int codePage) {
    if (codePage == 65001) return "UTF-8";
    return "CP" + std::to_string(codePage);
  }

  std::map<std::pair<int, bool>, iconv_t> converters_;
};

ConverterCache& Converters() {
  thread_local ConverterCache cache;
  return cache;
}

// Runs iconv over the whole input. On input it cannot convert, onBad(in, left)
// returns how many input bytes to skip and appends its replacement to `out`.
template <typename OnBad>
std::string Convert(iconv_t cd, std::string_view input, OnBad onBad) {
  std::string out;
  out.reserve(input.size() * 2 + 16);
  std::array<char, 1024> buffer{};
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  bool flushed = false;
  while (!flushed) {
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    size_t r;
    if (inLeft > 0) {
      r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    } else {
      // Stateful code pages (1258 composes a letter with the mark that follows)
      // hold the last character back until told that the input has ended.
      r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
      if (r != static_cast<size_t>(-1)) flushed = true;
    }
    const int err = errno;
    out.append(buffer.data(), static_cast<size_t>(dst - buffer.data()));
    if (r != static_cast<size_t>(-1)) continue;
    if (err == E2BIG) continue;
    // EILSEQ: unconvertible input here; EINVAL: an incomplete sequence at the end.
    if (inLeft == 0) {
      flushed = true;
      break;
    }
    // Hand out what the converter holds back before the bad input is replaced.
    dst = buffer.data();
    dstLeft = buffer.size();
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer.data(), static_cast<size_t>(dst - buffer.data()));
    const size_t skip = onBad(std::string_view(in, inLeft), out);
    in += skip;
    inLeft -= skip;
  }
  return out;
}

void AppendUtf16Le(std::string& out, char16_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

constexpr bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::atomic<int> activeCodePage{kDefaultCodePage};

}  // namespace

int CodePageForLanguage(int languageId) {
  // Serbian in Cyrillic script shares its primary language with Croatian.
  switch (languageId) {
    case 3098:   // Serbian (Cyrillic, Serbia and Montenegro)
    case 7194:   // Serbian (Cyrillic, Bosnia and Herzegovina)
    case 10266:  // Serbian (Cyrillic, Serbia)
    case 12314:  // Serbian (Cyrillic, Montenegro)
      return 1251;
    case 1028:  // Chinese (Taiwan)
    case 3076:  // Chinese (Hong Kong)
    case 5124:  // Chinese (Macao)
      return 950;
    default:
      break;
  }
  switch (languageId & 0x3FF) {
    case 0x04:  // Chinese: every id not named above is simplified
      return 936;
    case 0x12:
      return 949;
    case 0x11:
      return 932;
    // Russian, Bulgarian, Ukrainian, Belarusian, Mongolian, Kazakh, Tatar,
    // Kyrgyz, Macedonian
    case 0x19:
    case 0x02:
    case 0x22:
    case 0x23:
    case 0x50:
    case 0x3F:
    case 0x44:
    case 0x40:
    case 0x2F:
      return 1251;
    // Polish, Czech, Slovak, Hungarian, Romanian, Croatian and Serbian in
    // Latin script, Slovenian, Albanian
    case 0x15:
    case 0x05:
    case 0x1B:
    case 0x0E:
    case 0x18:
    case 0x1A:
    case 0x24:
    case 0x1C:
      return 1250;
    // Arabic, Farsi, Urdu
    case 0x01:
    case 0x29:
    case 0x20:
      return 1256;
    // Lithuanian, Latvian, Estonian
    case 0x27:
    case 0x26:
    case 0x25:
      return 1257;
    case 0x2A:
      return 1258;
    case 0x08:
      return 1253;
    // Turkish, Azeri
    case 0x1F:
    case 0x2C:
      return 1254;
    case 0x0D:
      return 1255;
    case 0x1E:
      return 874;
    default:
      return kDefaultCodePage;
  }
}

std::string ToCodePage(std::u16string_view text, int codePage) {
  iconv_t cd = Converters().Get(codePage, true);
  if (IsInvalidDescriptor(cd) || text.empty()) return std::string(text.size(), '?');
  std::string utf16le;
  utf16le.reserve(text.size() * 2);
  for (char16_t unit : text) AppendUtf16Le(utf16le, unit);
  // One '?' per character the code page cannot hold, a surrogate pair being
  // one character; a lone surrogate is such a character too.
  return Convert(cd, utf16le, [](std::string_view rest, std::string& out) -> size_t {
    out.push_back('?');
    if (rest.size() < 2) return rest.size();
    const char16_t first =
        static_cast<char16_t>(static_cast<uint8_t>(rest[0]) | (static_cast<uint8_t>(rest[1]) << 8));
    if (IsHighSurrogate(first) && rest.size() >= 4) {
      const char16_t second =
          static_cast<char16_t>(static_cast<uint8_t>(rest[2]) | (static_cast<uint8_t>(rest[3]) << 8));
      if (IsLowSurrogate(second)) return 4;
    }
    return 2;
  });
}

std::u16string FromCodePage(std::string_view bytes, int codePage) {
  iconv_t cd = Converters().Get(codePage, false);
  if (IsInvalidDescriptor(cd)) return std::u16string(bytes.size(), u'\uFFFD');
  if (bytes.empty()) return {};
  const std::string utf16le = Convert(cd, bytes, [](std::string_view, std::string& out) -> size_t {
    AppendUtf16Le(out, u'\uFFFD');
    return 1;
  });
  std::u16string result;
  result.reserve(utf16le.size() / 2);
  for (size_t i = 0; i + 1 < utf16le.size(); i += 2)
    result.push_back(static_cast<char16_t>(static_cast<uint8_t>(utf16le[i]) |
                                           (static_cast<uint8_t>(utf16le[i + 1]) << 8)));
  return result;
}

int ActiveCodePage() {
  return activeCodePage.load(std::memory_order_relaxed);
}

void SetActiveCodePage(int codePage) {
  activeCodePage.store(codePage, std::memory_order_relaxed);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  auto byteAt = [&](size_t k) { return static_cast<uint8_t>(utf8[k]); };
  while (i < n) {
    const uint8_t b0 = byteAt(i);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    // The length of the sequence and the allowed range of its second byte,
    // which excludes overlong forms, surrogates and code points past U+10FFFF.
    size_t length = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    if (length == 0) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    // A broken sequence becomes one U+FFFD for its longest valid start.
    size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      const uint8_t b = byteAt(i + k);
      const uint8_t low = k == 1 ? lo : 0x80;
      const uint8_t high = k == 1 ? hi : 0xBF;
      if (b < low || b > high) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k < length) {
      out.push_back(u'\uFFFD');
      i += k;
      continue;
    }
    AppendUtf16(out, cp);
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace veltra::platform
