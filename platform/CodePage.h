// Conversion between Unicode and the 8-bit Windows code pages that the record
// files of the contents format use for their short strings. The code page is
// chosen from the user interface language (1252 unless the language needs
// another), converted with iconv.
#pragma once

#include <string>
#include <string_view>

namespace veltra::platform {

constexpr int kDefaultCodePage = 1252;

// The Windows code page of a Windows language id: 949 Korean, 932 Japanese,
// 936 simplified and 950 traditional Chinese, 1251 Cyrillic, 1250 Central
// European, 1256 Arabic and Farsi, 1257 Baltic, 1258 Vietnamese, 1253 Greek,
// 1254 Turkish, 1255 Hebrew, 874 Thai; 1252 for every other language.
int CodePageForLanguage(int languageId);

// Characters the code page cannot hold become '?', as Windows does.
std::string ToCodePage(std::u16string_view text, int codePage);
// Bytes that are not valid in the code page become U+FFFD.
std::u16string FromCodePage(std::string_view bytes, int codePage);

// The code page of the record files of this run; kDefaultCodePage until the
// program sets it from its language at start. Only the window thread sets it.
int ActiveCodePage();
void SetActiveCodePage(int codePage);

// UTF-8 <-> UTF-16 helpers used across the layer.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace veltra::platform
