#include "shared/uToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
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

// Answers the few platform texts the program has words of its own for and
// leaves every other text to the translators below it.
class TButtonTranslator final : public QTranslator {
 public:
  explicit TButtonTranslator(TButtonWords words) : FWords(std::move(words)) {}

  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (!context || !sourceText || qstrcmp(context, "QPlatformTheme") != 0) return {};
    const std::u16string* word = nullptr;
    if (qstrcmp(sourceText, "OK") == 0) word = &FWords.Ok;
    else if (qstrcmp(sourceText, "Cancel") == 0) word = &FWords.Cancel;
    else if (qstrcmp(sourceText, "Close") == 0) word = &FWords.Close;
    if (!word || word->empty()) return {};
    return QString::fromStdU16String(*word);
  }
  bool isEmpty() const override { return false; }

 private:
  TButtonWords FWords;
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
  auto buttons = std::make_unique<TButtonTranslator>(words);
  QCoreApplication::installTranslator(buttons.get());
  installed.Buttons = std::move(buttons);
}

}  // namespace veltra
