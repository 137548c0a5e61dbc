// TwinWriter: the XML twins written beside the record files of a project.
// A twin repeats its record file for readers of the text form: a root
// element, one child element per record, attributes only. The document is
// built in memory and written in one piece.
#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include <filesystem>
#include <type_traits>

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
  TTwinWriter(const QString& root, const QString& child);
  void RootAttribute(const QString& name, const QString& value) { xml_.writeAttribute(name, value); }
  void BeginChild() { xml_.writeStartElement(child_); }
  void Attr(const char* name, const QString& value) { xml_.writeAttribute(QLatin1String(name), value); }
  void EndChild() { xml_.writeEndElement(); }
  // Closes the root and writes the file (replacing one of that name);
  // throws EStreamError when it cannot.
  void Save(const std::filesystem::path& file);

  void Point(const char* name, const TMyPoint& p);
  void Rect(const char* name, const TMyRect& r);

  // One child with the attributes of a record of its family.
  void Master(const TEMInfo& r, int codePage);
  void Detail(const TEDInfo& r);
  void FreePen(const TFreePenInfo& r);

 private:
  QString child_;
  QByteArray bytes_;
  QXmlStreamWriter xml_;
};

}  // namespace veltra
