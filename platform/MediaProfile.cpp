// Walks the profile's elements with QXmlStreamReader, which finds the text
// encoding from the byte-order mark or the first bytes. Element and attribute
// names are compared without regard to letter case, as the profile editor and
// hand-written profiles spell them differently.
#include "platform/MediaProfile.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <fstream>
#include <limits>

namespace veltra::platform {

namespace {

// Media type GUIDs: the first field spells "auds" and "vids".
const QString kAudioMajorType = QStringLiteral("{73647561-0000-0010-8000-00AA00389B71}");
const QString kVideoMajorType = QStringLiteral("{73646976-0000-0010-8000-00AA00389B71}");
// Subtype GUIDs share this tail; their first field is a FourCC or a wave format tag.
const QString kSubtypeTail = QStringLiteral("-0000-0010-8000-00AA00389B71}");

constexpr std::uintmax_t kMaxProfileBytes = 1 << 20;

enum class StreamKind { None, Audio, Video };

QString Attribute(const QXmlStreamReader& xml, QStringView name) {
  for (const auto& attribute : xml.attributes())
    if (attribute.name().compare(name, Qt::CaseInsensitive) == 0) return attribute.value().toString();
  return {};
}

// The attribute as a number; `fallback` when it is missing. A present value
// that is not a number is a fault of the file.
bool NumberAttribute(const QXmlStreamReader& xml, QStringView name, std::int64_t& value, std::string& error) {
  const QString text = Attribute(xml, name).trimmed();
  if (text.isEmpty()) return true;
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (!ok) {
    error =
        "attribute \"" + name.toString().toStdString() + "\" is not a number: \"" + text.toStdString() + "\"";
    return false;
  }
  value = number;
  return true;
}

bool IntAttribute(const QXmlStreamReader& xml, QStringView name, int& value, std::string& error) {
  std::int64_t wide = value;
  if (!NumberAttribute(xml, name, wide, error)) return false;
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
    error = "attribute \"" + name.toString().toStdString() + "\" is out of range";
    return false;
  }
  value = static_cast<int>(wide);
  return true;
}

// "{32564D57-0000-0010-8000-00AA00389B71}" gives "WMV2": the first field
// holds the FourCC's bytes, least significant first.
std::string SubtypeFourCC(const QString& subtype) {
  if (subtype.size() != 38 || !subtype.startsWith(u'{') ||
      subtype.mid(9).compare(kSubtypeTail, Qt::CaseInsensitive) != 0)
    return {};
  bool ok = false;
  const std::uint32_t code = subtype.mid(1, 8).toUInt(&ok, 16);
  if (!ok) return {};
  std::string fourcc;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) return {};
    fourcc += c;
  }
  return fourcc;
}

// Bytes as text for the XML reader: trailing nulls (the profile editor ends
// its wide text with one) are dropped.
QByteArray ProfileText(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // A UTF-16 text lost the high byte of its last character with the nulls.
  const bool wide = data.startsWith("\xFF\xFE") || (data.size() >= 2 && data[1] == '\0');
  if (wide && data.size() % 2 != 0) data.append('\0');
  return data;
}

class ProfileParser {
 public:
  TProfileReadResult Parse(std::string_view bytes) {
    QXmlStreamReader xml(ProfileText(bytes));
    bool sawRoot = false;
    while (!xml.atEnd() && result_.Error.empty()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::StartElement) {
        const QString name = xml.name().toString().toLower();
        if (!sawRoot) {
          if (name != u"profile") {
            result_.Error = "not a media profile: the first element is <" + name.toStdString() + ">";
            break;
          }
          sawRoot = true;
          result_.Profile.Name = Attribute(xml, u"name").toStdU16String();
          result_.Profile.Description = Attribute(xml, u"description").toStdU16String();
          continue;
        }
        StartElement(xml, name);
      } else if (token == QXmlStreamReader::EndElement) {
        const QString name = xml.name().toString().toLower();
        if (name == u"streamconfig") EndStream();
        if (name == u"profile") return Finish(sawRoot);
      }
    }
    if (result_.Error.empty() && xml.hasError()) result_.Error = xml.errorString().toStdString();
    return Finish(sawRoot);
  }

 private:
  void StartElement(const QXmlStreamReader& xml, const QString& name) {
    std::string& error = result_.Error;
    if (name == u"streamconfig") {
      EndStream();
      const QString major = Attribute(xml, u"majortype");
      std::int64_t bitrate = 0;
      int number = 0;
      if (!NumberAttribute(xml, u"bitrate", bitrate, error) ||
          !IntAttribute(xml, u"streamnumber", number, error))
        return;
      if (major.compare(kAudioMajorType, Qt::CaseInsensitive) == 0) {
        kind_ = StreamKind::Audio;
        audio_ = TProfileAudioStream{};
        audio_.StreamNumber = number;
        audio_.BitRate = bitrate;
      } else if (major.compare(kVideoMajorType, Qt::CaseInsensitive) == 0) {
        kind_ = StreamKind::Video;
        video_ = TProfileVideoStream{};
        video_.StreamNumber = number;
        video_.BitRate = bitrate;
      } else {
        kind_ = StreamKind::None;  // script, image or file streams: not recorded
      }
      return;
    }
    if (kind_ == StreamKind::Audio) {
      if (name == u"wmmediatype") {
        const QString subtype = Attribute(xml, u"subtype");
        bool ok = false;
        if (subtype.size() == 38)
          audio_.FormatTag = static_cast<std::uint16_t>(subtype.mid(1, 8).toUInt(&ok, 16));
      } else if (name == u"waveformatex") {
        std::int64_t tag = audio_.FormatTag, bytesPerSecond = 0;
        if (!NumberAttribute(xml, u"wFormatTag", tag, error) ||
            !IntAttribute(xml, u"nChannels", audio_.Channels, error) ||
            !IntAttribute(xml, u"nSamplesPerSec", audio_.SampleRate, error) ||
            !NumberAttribute(xml, u"nAvgBytesPerSec", bytesPerSecond, error))
          return;
        audio_.FormatTag = static_cast<std::uint16_t>(tag);
        if (audio_.BitRate <= 0) audio_.BitRate = bytesPerSecond * 8;
      }
      Commit();
    } else if (kind_ == StreamKind::Video) {
      if (name == u"wmmediatype") {
        video_.FourCC = SubtypeFourCC(Attribute(xml, u"subtype"));
      } else if (name == u"videomediaprops") {
        if (!NumberAttribute(xml, u"maxkeyframespacing", video_.MaxKeyFrameSpacing, error) ||
            !IntAttribute(xml, u"quality", video_.Quality, error))
          return;
      } else if (name == u"videoinfoheader") {
        std::int64_t bitrate = 0;
        if (!NumberAttribute(xml, u"dwbitrate", bitrate, error) ||
            !NumberAttribute(xml, u"avgtimeperframe", video_.AvgTimePerFrame, error))
          return;
        if (video_.BitRate <= 0) video_.BitRate = bitrate;
      } else if (name == u"rcsource") {
        if (!IntAttribute(xml, u"right", video_.Width, error) ||
            !IntAttribute(xml, u"bottom", video_.Height, error))
          return;
        sawSource_ = true;
      } else if (name == u"bitmapinfoheader" && !sawSource_) {
        // Only when the source rectangle is missing: a bottom-up bitmap
        // states its height as a negative number.
        int width = 0, height = 0;
        if (!IntAttribute(xml, u"biwidth", width, error) || !IntAttribute(xml, u"biheight", height, error))
          return;
        video_.Width = width;
        video_.Height = height < 0 ? -height : height;
      }
      Commit();
    }
  }

  // The stream counts as soon as it is known, so that a damaged file still
  // gives what it stated before the damage.
  void Commit() {
    if (kind_ == StreamKind::Audio) result_.Profile.Audio = audio_;
    if (kind_ == StreamKind::Video) result_.Profile.Video = video_;
  }

  void EndStream() {
    Commit();
    kind_ = StreamKind::None;
    sawSource_ = false;
  }

  TProfileReadResult Finish(bool sawRoot) {
    if (result_.Error.empty() && !sawRoot) result_.Error = "not a media profile: no <profile> element";
    return std::move(result_);
  }

  TProfileReadResult result_;
  StreamKind kind_ = StreamKind::None;
  TProfileAudioStream audio_;
  TProfileVideoStream video_;
  bool sawSource_ = false;
};

}  // namespace

TProfileReadResult ParseMediaProfile(std::string_view bytes) {
  return ProfileParser().Parse(bytes);
}

TProfileReadResult ReadMediaProfile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) {
    TProfileReadResult missing;
    missing.Error = "cannot read the profile \"" + file.string() + "\"";
    return missing;
  }
  if (size > kMaxProfileBytes) {
    TProfileReadResult large;
    large.Error = "the profile \"" + file.string() + "\" is too large";
    return large;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    TProfileReadResult unreadable;
    unreadable.Error = "cannot read the profile \"" + file.string() + "\"";
    return unreadable;
  }
  return ParseMediaProfile(bytes);
}

std::optional<TProfileVideoSize> ReadProfileVideoSize(const std::filesystem::path& file) {
  const TProfileReadResult read = ReadMediaProfile(file);
  if (!read.Profile.Video) return std::nullopt;
  const TProfileVideoStream& video = *read.Profile.Video;
  if (video.Width <= 0 || video.Height <= 0) return std::nullopt;
  return TProfileVideoSize{video.Width, video.Height};
}

}  // namespace veltra::platform
