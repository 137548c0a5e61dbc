// Publishing a lesson for the web: the web replay a contents file carries,
// unpacked into a folder together with the files its pages ask their host
// for (its page also as main.html, which any server sends as HTML), a copy
// of the lesson's media that browsers play, and an index page that plays
// the media and keeps the replay's drawing in step with it. The folder then
// works from any folder of any static web server.
//
// The folder is built beside the target under a hidden name and renamed to
// the target only once it is complete, so a failure leaves nothing behind; an
// existing folder that holds anything is never touched.
#pragma once

#include <filesystem>
#include <string>

namespace veltra::publish {

struct [[nodiscard]] TPublishResult {
  std::string Error;  // an English sentence for the user; empty on success
  bool Ok() const { return Error.empty(); }
};

struct TPublishOptions {
  // The host files (h5utils.js, range.css, the jQuery files, index.html,
  // replayclock.js);
  // empty: "WebHost" beside the program.
  std::filesystem::path HostFiles;
  // The FFmpeg program; empty: "ffmpeg" on the PATH.
  std::filesystem::path Ffmpeg;
};

// The name the pages give the browser-playable media.
inline constexpr const char* kPublishedMedia = "$Video.mp4";
// The replay page as the index page shows it: main.php under a name that
// every web server sends as HTML, with replayclock.js loaded first (pages
// saved before they carried the clock inline get it from there). main.php
// itself stays as it was for the players that ask for it by that name.
inline constexpr const char* kPublishedReplayPage = "main.html";

TPublishResult PublishLesson(const std::filesystem::path& lesson, const std::filesystem::path& folder,
                             const TPublishOptions& options = {});

// The command line form: `--publish LESSON FOLDER`. Prints what happened
// and returns the process's exit code.
int RunPublishCommand(int argc, char** argv);

}  // namespace veltra::publish
