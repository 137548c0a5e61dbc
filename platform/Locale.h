// The system's language as a Windows language id, which the programs use to
// choose their language file, fonts and code page.
#pragma once

namespace veltra::platform {

// The language id of the user's locale (LANGUAGE, then LC_ALL / LC_MESSAGES
// / LANG as gettext reads them; the C locale is English): 1042 Korean, 1033
// US English, 2057 British English, ...; 1033 when the language has no id
// of its own here.
int SystemDefaultLangID();

// The id of a locale name such as "ko_KR", "pt_BR", "zh_TW" or "de".
int LangIDForLocaleName(const char* name);

}  // namespace veltra::platform
