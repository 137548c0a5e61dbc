/*
 * Fetches a list of update servers and an upgrade file over HTTP and decides whether the offered
 * version is above the running one. RunUpdateCheck downloads the list first, turns one language
 * section of it into "Server;Alias" lines and rewrites the local list, from which ServerOfLine can
 * pick a server by position. Unless the job wants only the list or the client was cancelled, it
 * then downloads the upgrade file and compares versions. No state is kept between calls: input
 * comes from the job, and results go to the outcome, the list file and the optional byte counter.
 */
#include "shared/uUpdateCheck.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace veltra {

namespace {

// The code of the ids both tables share; empty for the rest.
std::u16string CommonSection(int id) {
  // The low ten bits of a Windows language id name the language and the rest the region: 2058 &
  // 0x3FF is 10, the Spanish group tested after the switch.
  const int primary = id & 0x3FF;
  switch (id) {
    case 1030:
      return u"DAN";
    case 1031:
    case 2055:
    case 3079:
    case 4103:
    case 5127:
      return u"DEU";
    case 1036:
    case 2060:
    case 3084:
    case 4108:
    case 5132:
    case 6156:
      return u"FRA";
    case 1040:
    case 2064:
      return u"ITA";
    case 1041:
      return u"JPN";
    case 1042:
      return u"KOR";
    case 1045:
      return u"PLK";
    case 1046:
    case 2070:
      return u"PTB";
    case 1049:
      return u"RUS";
    case 2052:
    case 4100:
      return u"CHS";
    default:
      break;
  }
  // Spanish: 1034 + 1024 k for k = 0 .. 20.
  if (primary == 10 && id >= 1034 && id <= 21514) return u"ESN";
  return {};
}

std::u16string Trimmed(std::u16string s) {
  // Blank text needs its own case, since substr(npos) would throw. Trailing blanks stay;
  // ServerOfLine strips those itself.
  const auto b = s.find_first_not_of(u" \t");
  return b == std::u16string::npos ? std::u16string() : s.substr(b);
}

}  // namespace

std::u16string BoardUpdateSection(int id) {
  if (auto s = CommonSection(id); !s.empty()) return s;
  switch (id) {
    case 1026:
      return u"BGR";
    case 1057:
      return u"IND";
    case 1063:
      return u"LTH";
    case 1104:
      return u"MNN";
    default:
      return u"ENU";
  }
}

std::u16string PlayerUpdateSection(int id) {
  if (auto s = CommonSection(id); !s.empty()) return s;
  // Both regional ids share the language number 80. The board's table knows only 1104, so 2128
  // gives ENU there.
  if (id == 1104 || id == 2128) return u"MNN";
  return u"ENU";
}

std::vector<std::u16string> ServerListLines(const std::filesystem::path& serverListFile, std::u16string_view section) {
  std::vector<std::u16string> lines;
  const platform::TIniFile ini(serverListFile);
  // A missing Count reads as 0 and gives no lines, which makes StoreServerList delete the local
  // list.
  const int count = ini.ReadInteger(section, u"Count", 0);
  // A list is a handful of servers; a count beyond what the file can hold
  // only spins.
  for (int i = 1; i <= count && i <= 1000; ++i) {
    const std::u16string n = QString::number(i).toStdU16String();
    // Entries are numbered from 1. A missing one still adds ";", so the entries after it keep
    // their positions.
    lines.push_back(ini.ReadString(section, u"Server" + n, u"") + u";" + ini.ReadString(section, u"Alias" + n, u""));
  }
  return lines;
}

bool StoreServerList(const std::filesystem::path& file, const std::vector<std::u16string>& lines, int codePage) {
  std::error_code ec;
  if (lines.empty()) {
    // A file that is already absent sets no error, so this still reports success.
    std::filesystem::remove(file, ec);
    return !ec;
  }
  std::string bytes;
  for (const auto& line : lines) {
    // A line break inside a field would make two lines of one.
    std::u16string clean = line;
    for (char16_t& c : clean)
      if (c == u'\r' || c == u'\n') c = u' ';
    bytes += platform::ToCodePage(clean, codePage);
    bytes += "\r\n";
  }
  QSaveFile out(QString::fromStdString(file.string()));
  if (!out.open(QIODevice::WriteOnly)) return false;
  // After a short write, cancelWriting makes commit drop the temporary file, and the old list
  // stays.
  if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    out.cancelWriting();
    out.commit();
    return false;
  }
  return out.commit();
}

std::optional<std::u16string> ServerOfLine(const std::filesystem::path& file, int index, int codePage) {
  if (index < 0) return std::nullopt;
  // Binary mode keeps the CR that StoreServerList wrote, which is why it is removed by hand below.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  int i = 0;
  for (std::string line; std::getline(in, line); ++i) {
    if (i != index) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Without a semicolon, find returns npos and the whole line counts as the server.
    std::u16string server = Trimmed(platform::FromCodePage(line.substr(0, line.find(';')), codePage));
    while (!server.empty() && (server.back() == u' ' || server.back() == u'\t')) server.pop_back();
    if (server.empty()) return std::nullopt;
    return server;
  }
  return std::nullopt;
}

std::optional<std::array<std::uint32_t, 4>> ParseVersion(std::u16string_view text) {
  std::array<std::uint32_t, 4> v{};
  std::size_t part = 0;
  bool digit = false;
  std::uint64_t n = 0;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      n = n * 10 + static_cast<std::uint64_t>(c - u'0');
      // Checked after each digit, so n is at most 4294967295 before the next multiplication and
      // cannot overflow 64 bits.
      if (n > 0xFFFFFFFFu) return std::nullopt;
      digit = true;
    } else if (c == u'.') {
      if (!digit || part >= 3) return std::nullopt;
      v[part++] = static_cast<std::uint32_t>(n);
      n = 0;
      digit = false;
    } else {
      return std::nullopt;
    }
  }
  // Exactly three dots and a digit after the last: "1.2.3" and "1.2.3." both fail.
  if (!digit || part != 3) return std::nullopt;
  v[3] = static_cast<std::uint32_t>(n);
  return v;
}

bool IsNewerVersion(std::u16string_view offered, std::u16string_view own) {
  const auto a = ParseVersion(offered);
  const auto b = ParseVersion(own);
  return a && b && *a > *b;
}

bool IsSafeUpdaterAddress(std::u16string_view address) {
  const QUrl url(QString::fromUtf16(address.data(), static_cast<qsizetype>(address.size())));
  return url.isValid() && url.scheme().toLower() == QLatin1String("https") && !url.host().isEmpty();
}

namespace {

// Downloads Server + name into the temporary folder; the file there is
// replaced only by a whole, successful download.
bool Download(const TUpdateCheckJob& job, platform::THttpClient& http, const std::u16string& name,
              std::atomic<std::int32_t>* bytesRead) {
  if (bytesRead) bytesRead->store(0);
  const QUrl url(QString::fromStdU16String(job.Server + name));
  QElapsedTimer clock;
  clock.start();
  // All requests of one download share a single time budget. With both timeouts at 10000 and 3000
  // ms gone, the next request gets 7000 for each.
  auto left = [&] {
    platform::THttpOptions o = job.Http;
    o.TotalTimeoutMs = static_cast<int>(std::max<qint64>(0, job.Http.TotalTimeoutMs - clock.elapsed()));
    o.ConnectTimeoutMs = std::min(o.ConnectTimeoutMs, o.TotalTimeoutMs);
    return o;
  };
  if (job.LeadingGet) {
    std::string dropped;
    if (!http.Get(url, left(), dropped).Ok()) return false;
  }
  if (!http.Head(url, left()).Ok()) return false;
  const auto progress = [bytesRead](std::int64_t done, std::int64_t) {
    if (bytesRead) bytesRead->store(static_cast<std::int32_t>(done));
  };
  return http.GetToFile(url, left(), job.TempFolder / std::filesystem::path(name), progress).Ok();
}

}  // namespace

TUpdateCheckOutcome RunUpdateCheck(const TUpdateCheckJob& job, platform::THttpClient& http,
                                   std::atomic<std::int32_t>* bytesRead) {
  TUpdateCheckOutcome out;
  // The server list. A failed download leaves the local list as it was.
  if (Download(job, http, job.Files.ServerList, bytesRead)) {
    out.ListFetched = true;
    const auto lines = ServerListLines(job.TempFolder / std::filesystem::path(job.Files.ServerList), job.Section);
    (void)StoreServerList(job.ServerListDat, lines, job.CodePage);
  }
  if (job.ListOnly || http.Cancelled()) return out;
  // The upgrade file: only a whole download is read.
  std::error_code ec;
  const auto upgrade = job.TempFolder / std::filesystem::path(job.Files.Upgrade);
  if (!Download(job, http, job.Files.Upgrade, bytesRead)) return out;
  const platform::TIniFile ini(upgrade);
  // A missing key gives an empty text, which ParseVersion rejects, so NewVersion stays false.
  out.OfferedVersion = ini.ReadString(u"Update", u"NewVersion", u"");
  out.NewVersion = IsNewerVersion(out.OfferedVersion, job.OwnVersion);
  std::filesystem::remove(upgrade, ec);
  return out;
}

}  // namespace veltra
