/*
 * Builds an XML document in memory, one child element per record with its fields as attributes,
 * and hands it to the disk in a single write. The constructor opens the root, so root attributes
 * must come before the first child. Each record method then opens and closes its own child, and
 * Save closes the root, which makes it the last call on a writer.
 */
#include "board/canvas/TwinWriter.h"

#include <span>
#include <string>

#include "board/canvas/DocumentFiles.h"
#include "shared/RecordCodec.h"
#include "shared/RecordStorage.h"

namespace veltra {

namespace {
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// xml_ writes straight into bytes_, which must therefore be declared before it and outlive it.
TTwinWriter::TTwinWriter(const QString& root, const QString& child) : child_(child), xml_(&bytes_) {
  xml_.setAutoFormatting(true);
  xml_.writeStartDocument();  // declares version 1.0 and encoding UTF-8
  xml_.writeStartElement(root);
}

void TTwinWriter::Save(const std::filesystem::path& file) {
  xml_.writeEndElement();
  xml_.writeEndDocument();
  // Checked before the file is touched, so a document that failed to build replaces nothing.
  if (xml_.hasError()) throw EStreamError("Cannot write " + file.string());
  WriteWholeFile(file, std::span(reinterpret_cast<const uint8_t*>(bytes_.constData()),
                                 static_cast<std::size_t>(bytes_.size())));
}

// Flattens the point into two attributes: osP with X 3 and Y 7 becomes osP.X="3" and osP.Y="7".
void TTwinWriter::Point(const char* name, const TMyPoint& p) {
  Attr((std::string(name) + ".X").c_str(), TwinNumber(p.X));
  Attr((std::string(name) + ".Y").c_str(), TwinNumber(p.Y));
}

void TTwinWriter::Rect(const char* name, const TMyRect& r) {
  const std::string n(name);
  Attr((n + ".X").c_str(), TwinNumber(r.X));
  Attr((n + ".Y").c_str(), TwinNumber(r.Y));
  Attr((n + ".Width").c_str(), TwinNumber(r.Width));
  Attr((n + ".Height").c_str(), TwinNumber(r.Height));
}

void TTwinWriter::Master(const TEMInfo& r, int codePage) {
  BeginChild();
  Attr("Kind", TwinNumber(static_cast<int>(r.Kind)));
  Attr("MediaPos", TwinNumber(r.MediaPos));
  Attr("StrData", TwinNumber(r.StrData));
  Attr("EventID", TwinNumber(r.EventID));
  // XML names are case-sensitive, so a reader must ask for this exact spelling.
  Attr("SCale", TwinNumber(r.Scale));
  Attr("VScroll", TwinNumber(r.VScroll));
  Attr("HScroll", TwinNumber(r.HScroll));
  // The name is stored as bytes, so codePage must be the one they were written in.
  Attr("NoteName", Q(rec::TextFromShortString(r.NoteName, codePage)));
  Attr("TouchIndex", TwinNumber(r.TouchIndex));
  EndChild();
}

void TTwinWriter::Detail(const TEDInfo& r) {
  BeginChild();
  Attr("EventID", TwinNumber(r.EventID));
  Point("osP", r.osP);
  Point("msP", r.msP);
  Rect("OriginRF", r.OriginRF);
  Rect("BoundRF", r.BoundRF);
  Attr("PenColor", TwinNumber(static_cast<long long>(r.PenColor)));
  Attr("PenWidth", TwinNumber(r.PenWidth));
  Attr("Angle", TwinNumber(r.Angle));
  // A deleted record still gets its child, marked True here.
  Attr("Deleted", TwinBool(r.Deleted));
  Attr("Transparent", TwinNumber(r.Transparent));
  Attr("NoteWidth", TwinNumber(r.NoteWidth));
  Attr("NoteHeight", TwinNumber(r.NoteHeight));
  Attr("isTablet", TwinBool(r.isTablet));
  EndChild();
}

void TTwinWriter::FreePen(const TFreePenInfo& r) {
  BeginChild();
  Attr("EventID", TwinNumber(r.EventID));
  Attr("MediaPos", TwinNumber(r.MediaPos));
  Attr("MouseAction", TwinNumber(static_cast<int>(r.MouseAction)));
  Attr("Press", TwinNumber(r.Press));
  Point("oP", r.oP);
  Point("mP", r.mP);
  EndChild();
}

}  // namespace veltra
