// TwinWriter: the XML twins written beside the record files of a project.
// A twin repeats its record file for readers of the text form: a root
// element, one child element per record, attributes only. The text is put
// together in one pass straight into byte buffers (numbers formatted in
// place, no intermediate strings), the way a general XML writer with
// indentation lays it out, and written to the file as it was made.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shared/uEvent_43.h"

namespace veltra {

// Values of the twins: integers in decimal, floats with up to 15 significant
// digits, Booleans as words.
template <typename T>
QString TwinNumber(T v) {
  if constexpr (std::is_floating_point_v<T>)
    return QString::number(static_cast<double>(v), 'g', 15);
  else
    return QString::number(static_cast<long long>(v));
}
inline QString TwinBool(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

class TTwinWriter {
 public:
  // A writer with an empty root writes children only (see TwinChildren).
  TTwinWriter(const QString& root, const QString& child);
  void RootAttribute(const QString& name, const QString& value);
  void BeginChild();
  void Attr(const char* name, const QString& value);
  void AttrText(const char* name, std::u16string_view value);
  void AttrInt(const char* name, long long value);
  void AttrFloat(const char* name, double value);
  void AttrBool(const char* name, bool value);
  void EndChild();
  // Closes the root and writes the file (replacing one of that name);
  // throws EStreamError when it cannot.
  void Save(const std::filesystem::path& file);
  // The whole document, root closed (the writer is done afterwards).
  const std::string& Finish();

  void Point(const char* name, const TMyPoint& p);
  void Rect(const char* name, const TMyRect& r);

  // One child with the attributes of a record of its family.
  void Master(const TEMInfo& r, int codePage);
  void Detail(const TEDInfo& r);
  void FreePen(const TFreePenInfo& r);

  // Children made by other writers of the same child name (see
  // TwinChildren), added in order. Runs are kept as they come until the
  // text is written, so that a twin of hundreds of megabytes is not copied
  // into one piece on its way to the file.
  void AppendChildren(std::string_view children);
  void AppendChildren(std::vector<std::string>&& runs);

 private:
  void CloseStartTag();
  // Closes the root once; the text is then done_ followed by out_.
  void Close();
  // Puts done_ and out_ together into out_.
  void Join();
  void Name(const char* name);
  void Integer(long long v);
  void Float(double v);

  std::string root_;
  std::string child_;
  std::vector<std::string> done_;  // the text before out_, in order
  std::string out_;
  bool rootOpen_ = true;   // the root's start tag still takes attributes
  bool hasChildren_ = false;
  bool childOpen_ = false;
  bool finished_ = false;
  friend std::string TwinChildrenText(TTwinWriter& writer);
};

// The children of a large family written on every core: the records cut
// into runs, each formatted by a writer of its own, the runs' text in order
// (what AppendChildren takes). `write(writer, record)` writes one child.
template <typename Record, typename Write>
std::vector<std::string> TwinChildren(const QString& child, std::span<const Record> records, Write write);

// What a writer of children only has written: what AppendChildren takes.
std::string TwinChildrenText(TTwinWriter& writer);

namespace detail {
// Runs part(0) .. part(parts - 1) on every core and returns when all are
// done; the first exception of a part is thrown again here. With `tick`, the
// calling thread only waits, running tick every few hundredths of a second
// (and once at the end), so that it can keep a window alive.
void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part,
                   const std::function<void()>& tick = {});
}

template <typename Record, typename Write>
std::vector<std::string> TwinChildren(const QString& child, std::span<const Record> records, Write write) {
  constexpr std::size_t kRun = 16384;
  const std::size_t runs = (records.size() + kRun - 1) / kRun;
  std::vector<std::string> texts(runs);
  detail::RunInParallel(runs, [&](std::size_t run) {
    TTwinWriter writer(QString(), child);
    const std::size_t end = std::min(records.size(), (run + 1) * kRun);
    for (std::size_t i = run * kRun; i < end; ++i) write(writer, records[i]);
    texts[run] = TwinChildrenText(writer);
  });
  return texts;
}

}  // namespace veltra
