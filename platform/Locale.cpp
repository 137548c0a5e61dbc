#include "platform/Locale.h"

#include <QLocale>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace veltra::platform {

namespace {

struct Entry {
  const char* name;  // language, or language_TERRITORY for a variant
  int id;
};

// Longer (territory) names first, so that "pt_PT" wins over "pt".
constexpr Entry kIds[] = {
    {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129}, {"en_IE", 6153}, {"en_ZA", 7177},
    {"pt_PT", 2070}, {"pt_BR", 1046}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_MO", 5124}, {"zh_SG", 4100},
    {"zh_CN", 2052}, {"es_MX", 2058}, {"es_ES", 3082}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108},
    {"de_CH", 2055}, {"de_AT", 3079}, {"it_CH", 2064}, {"nl_BE", 2067}, {"sv_FI", 2077}, {"ar_IQ", 2049},
    {"ar_EG", 3073}, {"ko", 1042},    {"en", 1033},    {"ja", 1041},    {"fr", 1036},    {"de", 1031},
    {"it", 1040},    {"pt", 1046},    {"zh", 2052},    {"es", 3082},    {"ru", 1049},    {"da", 1030},
    {"id", 1057},    {"bg", 1026},    {"pl", 1045},    {"fa", 1065},    {"lt", 1063},    {"mn", 1104},
    {"vi", 1066},    {"sv", 1053},    {"nb", 1044},    {"no", 1044},    {"nn", 2068},    {"fi", 1035},
    {"in", 1057},
    {"cs", 1029},    {"ar", 1025},    {"ro", 1048},    {"nl", 1043},    {"el", 1032},    {"tr", 1055},
    {"he", 1037},    {"th", 1054},    {"uk", 1058},    {"hu", 1038},    {"sk", 1051},    {"sl", 1060},
    {"hr", 1050},    {"lv", 1062},    {"et", 1061}};

}  // namespace

int LangIDForLocaleName(const char* name) {
  if (!name) return 1033;
  const QString n = QString::fromLatin1(name).section('.', 0, 0).section('@', 0, 0).replace('-', '_');
  for (const Entry& e : kIds)
    if (n.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) return e.id;
  const QString language = n.section('_', 0, 0);
  for (const Entry& e : kIds)
    if (std::strchr(e.name, '_') == nullptr && language.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
      return e.id;
  return 1033;
}

namespace {

bool IsPlainCLocale(const char* name) {
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

int SystemDefaultLangID() {
  // The language the desktop shows its texts in: the locale of messages as
  // every program reads it (LC_ALL before LC_MESSAGES before LANG), and in
  // front of it the first of the user's preferred languages (LANGUAGE), which
  // a desktop sets when the user picks a language of its own.
  const char* messages = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      messages = value;
      break;
    }
  }
  if (messages && !IsPlainCLocale(messages)) {
    if (const char* preferred = std::getenv("LANGUAGE"); preferred && *preferred) {
      const QString first = QString::fromLatin1(preferred).section(':', 0, 0);
      if (!first.isEmpty() && !IsPlainCLocale(first.toLatin1().constData()))
        return LangIDForLocaleName(first.toLatin1().constData());
    }
    return LangIDForLocaleName(messages);
  }
  if (messages) return 1033;
  return LangIDForLocaleName(QLocale::system().name().toLatin1().constData());
}

}  // namespace veltra::platform
