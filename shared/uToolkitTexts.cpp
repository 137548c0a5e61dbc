#include "shared/uToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace veltra {
namespace {

constexpr std::array<std::pair<std::u16string_view, const char*>, 24> kLocales{{
    {u"ARA", "ar"},    {u"BGR", "bg"}, {u"CHS", "zh_CN"}, {u"CHT", "zh_TW"}, {u"CSY", "cs"}, {u"DAN", "da"},
    {u"DEU", "de"},    {u"ESN", "es"}, {u"FAR", "fa"},    {u"FIN", "fi"},    {u"FRA", "fr"}, {u"IND", "id"},
    {u"ITA", "it"},    {u"JPN", "ja"}, {u"KOR", "ko"},    {u"LTH", "lt"},    {u"MNN", "mn"}, {u"NON", "nb"},
    {u"PLK", "pl"},    {u"PTB", "pt_BR"}, {u"ROM", "ro"}, {u"RUS", "ru"},    {u"SVE", "sv"}, {u"VIT", "vi"},
}};

bool IsArabicScript(QChar c) {
  return c.script() == QChar::Script_Arabic;
}

// Answers the few platform texts the program has words of its own for and
// leaves every other text to the translators below it, but for one fault of
// theirs: a mnemonic inside a word of Arabic script ("ل&ا", the No button)
// underlines one letter alone, which splits the joined letters of the word
// (لا shows as ل and ا). There the mark is dropped and the word shown whole.
class TButtonTranslator final : public QTranslator {
 public:
  TButtonTranslator(TButtonWords words, const QTranslator* toolkit)
      : FWords(std::move(words)), FToolkit(toolkit) {}

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    if (!context || !sourceText) return {};
    if (qstrcmp(context, "QPlatformTheme") == 0) {
      const std::u16string* word = nullptr;
      if (qstrcmp(sourceText, "OK") == 0)
        word = &FWords.Ok;
      else if (qstrcmp(sourceText, "Cancel") == 0)
        word = &FWords.Cancel;
      else if (qstrcmp(sourceText, "Close") == 0)
        word = &FWords.Close;
      if (word && !word->empty()) return QString::fromStdU16String(*word);
    }
    if (!FToolkit || !std::strchr(sourceText, '&')) return {};
    const QString theirs = FToolkit->translate(context, sourceText, disambiguation, n);
    const QString whole = WithoutSplittingMnemonic(theirs);
    return whole == theirs ? QString() : whole;
  }
  bool isEmpty() const override { return false; }

 private:
  TButtonWords FWords;
  const QTranslator* FToolkit;
};

// What the last call installed; owned here because the application keeps
// only pointers to its translators.
struct TInstalled {
  std::unique_ptr<QTranslator> Toolkit;
  std::unique_ptr<QTranslator> Buttons;
};

TInstalled& Installed() {
  static TInstalled installed;
  return installed;
}

void Remove(std::unique_ptr<QTranslator>& translator) {
  if (!translator) return;
  QCoreApplication::removeTranslator(translator.get());
  translator.reset();
}

}  // namespace

QString WithoutSplittingMnemonic(QString text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (i + 1 < text.size() && text[i + 1] == u'&') {
      ++i;  // a written "&", not a mark
      continue;
    }
    const bool beforeArabic = i + 1 < text.size() && IsArabicScript(text[i + 1]);
    const bool afterArabic = i > 0 && IsArabicScript(text[i - 1]);
    if (beforeArabic || afterArabic) text.remove(i--, 1);
  }
  return text;
}

std::string ToolkitLocaleName(std::u16string_view languageCode) {
  for (const auto& [code, name] : kLocales)
    if (code == languageCode) return name;
  return {};
}

void InstallToolkitTexts(std::u16string_view languageCode, const TButtonWords& words) {
  TInstalled& installed = Installed();
  Remove(installed.Buttons);
  Remove(installed.Toolkit);
  const std::string locale = ToolkitLocaleName(languageCode);
  if (locale.empty()) return;

  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto toolkit = std::make_unique<QTranslator>();
  // Norwegian has only its Nynorsk catalogue on some systems; the button
  // words are the same.
  const bool loaded = toolkit->load(QStringLiteral("qtbase_") + QString::fromStdString(locale), folder) ||
                      (locale == "nb" && toolkit->load(QStringLiteral("qtbase_nn"), folder));
  if (loaded) {
    QCoreApplication::installTranslator(toolkit.get());
    installed.Toolkit = std::move(toolkit);
  }
  auto buttons = std::make_unique<TButtonTranslator>(words, installed.Toolkit.get());
  QCoreApplication::installTranslator(buttons.get());
  installed.Buttons = std::move(buttons);
}

}  // namespace veltra
