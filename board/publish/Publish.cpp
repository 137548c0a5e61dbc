#include "board/publish/Publish.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "platform/Archive.h"
#include "platform/ConsoleProgram.h"
#include "platform/Folders.h"

namespace veltra::publish {
namespace fs = std::filesystem;
namespace {

// What the index page and the replay's pages take from their host.
constexpr std::array<const char*, 6> kHostFiles{"index.html", "h5utils.js", "range.css", "jquery.min.js",
                                                "jquery.jswipe-0.1.2.js", "replayclock.js"};
// The references the replay's pages make to the host's root; the published
// copies make them relative so that the folder works below any address.
constexpr std::array<const char*, 4> kRootReferences{"/h5utils.js", "/range.css", "/jquery.min.js",
                                                     "/jquery.jswipe-0.1.2.js"};

std::string Quoted(const fs::path& p) {
  return "\"" + p.string() + "\"";
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool IsPageScript(std::string_view name) {
  if (name.size() < 4 || !name.ends_with(".js")) return false;
  const std::string_view digits = name.substr(0, name.size() - 3);
  return std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Page pictures and inserted pictures, which the replay draws.
bool IsPicture(std::string_view name) {
  const std::string lower = Lower(name);
  for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp"})
    if (lower.ends_with(ext) && lower.size() > std::string_view(ext).size()) return true;
  return false;
}

bool IsPage(std::string_view name) {
  return name == "main.php" || name == "main_ios.html";
}

std::string WithRelativeHostReferences(std::string text) {
  for (const char* ref : kRootReferences) {
    const std::string_view r(ref);
    for (const char quote : {'"', '\''}) {
      const std::string from = quote + std::string(r) + quote;
      const std::string to = quote + std::string(r.substr(1)) + quote;
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    }
  }
  return text;
}

// The replay page as the index page shows it: before the replay's own
// script, the one that lets a running replay keep to the media's clock.
// Pages that carry the same clock inline leave the work to the first.
std::string WithReplayClock(std::string page) {
  constexpr std::string_view kClock = "<script src=\"replayclock.js\"></script>";
  const std::size_t head = page.find("<head>");
  page.insert(head == std::string::npos ? 0 : head + std::string_view("<head>").size(), kClock);
  return page;
}

bool WriteWhole(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

bool IsEmptyFolder(const fs::path& folder, std::error_code& ec) {
  return fs::directory_iterator(folder, ec) == fs::directory_iterator();
}

// The browser-playable copy of the lesson's media. Empty on success, else
// why not.
std::string ConvertMedia(const fs::path& ffmpeg, const fs::path& source, const fs::path& target, bool video) {
  std::vector<std::u16string> args{u"-nostdin", u"-hide_banner", u"-loglevel", u"error", u"-y",
                                   u"-i",       source.u16string()};
  if (video) {
    // H.264 in 4:2:0 needs even sides; browsers play nothing else widely.
    for (const char16_t* a : {u"-c:v", u"libx264", u"-preset", u"veryfast", u"-pix_fmt", u"yuv420p", u"-vf",
                              u"scale=trunc(iw/2)*2:trunc(ih/2)*2"})
      args.emplace_back(a);
  } else {
    args.emplace_back(u"-vn");
  }
  for (const char16_t* a : {u"-c:a", u"aac", u"-b:a", u"128k", u"-movflags", u"+faststart", u"-f", u"mp4"})
    args.emplace_back(a);
  args.push_back(target.u16string());

  std::vector<std::string> lines;
  platform::TConsoleResult result;
  try {
    result = platform::RunConsole(ffmpeg.u16string(), args,
                                  [&](std::string_view line) {
                                    if (!line.empty()) lines.emplace_back(line);
                                    if (lines.size() > 8) lines.erase(lines.begin());
                                  },
                                  std::chrono::milliseconds(30000));
  } catch (const std::system_error&) {
    return "FFmpeg (" + ffmpeg.string() + ") could not be started; install it to publish lessons";
  }
  std::error_code ec;
  if (!result.Exited || result.ExitCode != 0 || fs::file_size(target, ec) == 0 || ec) {
    std::string why = "FFmpeg could not convert the lesson's recording";
    if (!lines.empty()) why += " (" + lines.back() + ")";
    return why;
  }
  return {};
}

}  // namespace

TPublishResult PublishLesson(const fs::path& lessonIn, const fs::path& folderIn, const TPublishOptions& options) {
  std::error_code ec;
  if (lessonIn.empty() || folderIn.empty()) return {"Give a lesson file and a folder to publish it into."};
  const fs::path lesson = fs::absolute(lessonIn, ec);
  fs::path folder = fs::absolute(folderIn, ec).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  if (!fs::is_regular_file(lesson, ec)) return {"The lesson " + Quoted(lessonIn) + " does not exist."};

  const fs::file_type kind = fs::symlink_status(folder, ec).type();
  if (kind != fs::file_type::not_found) {
    if (kind != fs::file_type::directory)
      return {"The folder " + Quoted(folderIn) + " cannot be used: a file of that name exists."};
    if (!IsEmptyFolder(folder, ec) || ec)
      return {"The folder " + Quoted(folderIn) + " already exists and is not empty; choose a new folder."};
  }
  const fs::path parent = folder.parent_path();
  if (!fs::is_directory(parent, ec)) return {"The folder " + Quoted(parent) + " does not exist."};

  const fs::path hostFiles = options.HostFiles.empty() ? platform::ProgramFolder() / "WebHost" : options.HostFiles;
  for (const char* name : kHostFiles)
    if (!fs::is_regular_file(hostFiles / name, ec))
      return {"The web host file " + Quoted(hostFiles / name) + " is missing; reinstall Veltra."};

  platform::TZipReader reader(lesson, ProjectReadOptions());
  const std::string unreadable = "The lesson " + Quoted(lessonIn) + " cannot be read: ";
  if (!reader.IsOpen()) return {unreadable + "it is not a lesson file or it is damaged (" + reader.Error() + ")."};
  for (const platform::TZipMember& m : reader.Members())
    if (!m.Problem.empty()) return {unreadable + "it holds an entry that is not a plain file (" + m.Problem + ")."};
  if (reader.UnpackedBytes() > reader.MaxTotalBytes())
    return {unreadable + "it claims to unpack to far more than it holds."};

  bool hasMain = false, hasIos = false;
  const platform::TZipMember* media = nullptr;
  bool video = false;
  std::vector<std::string> wanted;
  for (const platform::TZipMember& m : reader.Members()) {
    hasMain = hasMain || m.Name == "main.php";
    hasIos = hasIos || m.Name == "main_ios.html";
    for (const int mediaKind : {1, 2}) {
      const std::u16string_view mediaName = MediaFileName(mediaKind);
      if (!media && Lower(m.Name) == Lower(fs::path(std::u16string(mediaName)).string())) {
        media = &m;
        video = mediaKind == 2;
      }
    }
    if ((IsPage(m.Name) || IsPageScript(m.Name) || IsPicture(m.Name)) && platform::IsPlainMemberName(m.Name) &&
        !m.Name.starts_with("."))
      wanted.push_back(m.Name);
  }
  if (!hasMain || !hasIos) return {"The lesson " + Quoted(lessonIn) + " holds no web replay; is it a recorded lesson?"};
  if (!media) return {"The lesson " + Quoted(lessonIn) + " holds no recording to play."};

  // Built beside the target, so that the last step is a rename on one disk.
  QTemporaryDir staging(QString::fromStdString((parent / ("." + folder.filename().string() + ".publish-XXXXXX")).string()));
  if (!staging.isValid())
    return {"The folder " + Quoted(folderIn) + " cannot be made (" + staging.errorString().toStdString() + ")."};
  const fs::path work(staging.path().toStdString());

  for (const std::string& name : wanted) {
    if (IsPage(name)) {
      const platform::TZipData page = reader.ReadMember(name);
      if (!page.Ok()) return {unreadable + page.Error + "."};
      const std::string text = WithRelativeHostReferences(std::string(page.Bytes.begin(), page.Bytes.end()));
      const std::vector<std::uint8_t> bytes(text.begin(), text.end());
      if (!WriteWhole(work / name, bytes)) return {"The folder " + Quoted(folderIn) + " cannot be written."};
      // The page the index shows in its frame, under a name that every web
      // server sends as a page: most static servers know no type for .php and
      // send it as a download, which the browser will not show in a frame.
      if (name == "main.php") {
        const std::string shown = WithReplayClock(text);
        if (!WriteWhole(work / kPublishedReplayPage, std::vector<std::uint8_t>(shown.begin(), shown.end())))
          return {"The folder " + Quoted(folderIn) + " cannot be written."};
      }
      continue;
    }
    const platform::TZipResult r = reader.ExtractMember(name, work);
    if (!r.Ok()) return {unreadable + r.Error + "."};
  }

  // The original media goes to a private place inside the staging folder and
  // is gone before the rename.
  const fs::path mediaWork = work / ".media";
  fs::create_directory(mediaWork, ec);
  if (ec) return {"The folder " + Quoted(folderIn) + " cannot be written (" + ec.message() + ")."};
  const platform::TZipResult extracted = reader.ExtractMember(media->Name, mediaWork);
  if (!extracted.Ok()) return {unreadable + extracted.Error + "."};
  const fs::path ffmpeg = options.Ffmpeg.empty() ? fs::path("ffmpeg") : options.Ffmpeg;
  const std::string converted = ConvertMedia(ffmpeg, mediaWork / media->Name, work / kPublishedMedia, video);
  fs::remove_all(mediaWork, ec);
  if (!converted.empty()) return {converted + "."};

  for (const char* name : kHostFiles) {
    fs::copy_file(hostFiles / name, work / name, fs::copy_options::overwrite_existing, ec);
    if (ec) return {"The web host file " + Quoted(hostFiles / name) + " cannot be copied (" + ec.message() + ")."};
  }
  // QTemporaryDir makes its folder private; a published folder is for a
  // web server to read.
  fs::permissions(work,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  ec);

  // An empty folder that stands there is replaced; one that gained files
  // meanwhile makes the rename fail rather than lose them.
  fs::rename(work, folder, ec);
  if (ec) return {"The folder " + Quoted(folderIn) + " cannot be made (" + ec.message() + ")."};
  staging.setAutoRemove(false);
  return {};
}

int RunPublishCommand(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Usage: Veltra --publish LESSON.vlt FOLDER\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const fs::path lesson = QCoreApplication::arguments().at(2).toStdString();
  const fs::path folder = QCoreApplication::arguments().at(3).toStdString();
  const TPublishResult r = PublishLesson(lesson, folder);
  if (!r.Ok()) {
    std::fprintf(stderr, "Veltra: %s\n", r.Error.c_str());
    return 1;
  }
  std::printf("Published %s into %s. Copy the folder to any web server and open index.html there.\n",
              Quoted(lesson).c_str(), Quoted(folder).c_str());
  return 0;
}

}  // namespace veltra::publish
