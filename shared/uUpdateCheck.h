// uUpdateCheck: what the board's and the player's update checks share, free
// of windows: the language section of the server-list file, the local
// "ServerList.dat" made from it, the comparison of the offered version with
// our own, and one run of a check (server list, then the upgrade file) on
// the calling worker thread. The two programs' update threads (board/net,
// player) differ only in file names, sections and how they tell the window.
#pragma once

#include "platform/HttpClient.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra {

// The section of the server-list file for a language id: the board's table,
// and the player's (GetLangCode), which differ in Bulgarian, Indonesian,
// Lithuanian and Mongolian.
[[nodiscard]] std::u16string BoardUpdateSection(int languageId);
[[nodiscard]] std::u16string PlayerUpdateSection(int languageId);

// The lines "Server;Alias" of a server-list file's section (Count servers).
[[nodiscard]] std::vector<std::u16string> ServerListLines(const std::filesystem::path& serverListFile,
                                                          std::u16string_view section);
// Writes the lines, each ended by CR LF, in the code page, replacing the old
// file only once the new one is whole; no lines delete it. False when it
// could not be written (the old file stays).
[[nodiscard]] bool StoreServerList(const std::filesystem::path& file, const std::vector<std::u16string>& lines,
                                   int codePage);
// The server part of one line of "ServerList.dat" (leading blanks skipped);
// nothing when the file or the line is missing or names no server.
[[nodiscard]] std::optional<std::u16string> ServerOfLine(const std::filesystem::path& file, int index,
                                                         int codePage);

// The four numbers of a version text "a.b.c.d"; nothing unless it is that.
[[nodiscard]] std::optional<std::array<std::uint32_t, 4>> ParseVersion(std::u16string_view text);
// True only when `offered` is a version above `own`.
[[nodiscard]] bool IsNewerVersion(std::u16string_view offered, std::u16string_view own);

struct TUpdateFileNames {
  std::u16string ServerList;  // on the server and in the temporary folder
  std::u16string Upgrade;
};

struct TUpdateCheckJob {
  std::u16string Server;  // base address, ending so that a file name can be appended
  bool ListOnly = false;
  TUpdateFileNames Files;
  std::u16string Section;               // of the server-list file
  std::filesystem::path TempFolder;     // where the files are downloaded
  std::filesystem::path ServerListDat;  // the local "ServerList.dat"
  int CodePage = 1252;
  std::u16string OwnVersion;
  // The player's download asks with a GET whose body it drops before its
  // HEAD and GET; the board's asks with HEAD and GET.
  bool LeadingGet = false;
  // Each file must be whole within this, and at most 64 KiB.
  platform::THttpOptions Http{10000, 10000, 64 * 1024};
};

struct TUpdateCheckOutcome {
  bool ListFetched = false;       // the server list arrived (and "ServerList.dat" was made from it)
  std::u16string OfferedVersion;  // the upgrade file's version, when it arrived
  bool NewVersion = false;        // the offered version is above ours
};

// One check on the calling thread with the client given (which the caller
// may cancel). `bytesRead` counts the bytes of the download running.
[[nodiscard]] TUpdateCheckOutcome RunUpdateCheck(const TUpdateCheckJob& job, platform::THttpClient& http,
                                                 std::atomic<std::int32_t>* bytesRead = nullptr);

// An address the updater may be given: https only, since it fetches
// programs and runs them.
[[nodiscard]] bool IsSafeUpdaterAddress(std::u16string_view address);

}  // namespace veltra
