// Fixtures of the player's opening tests: "VLT.dat" headers written byte by
// byte from the two layouts' offsets (not through the player's own reader),
// contents archives packed from them, hostile archives written with libzip
// directly, and short media files made with the FFmpeg command-line program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace veltra::test {

// The 4.1 header, 528 bytes; short strings are written as the 8-bit bytes
// given.
struct OldHeader {
  std::uint8_t MediaKind = 1;
  std::string Title;
  std::string Version = "4.1.18.1";
  std::int32_t NoteWidth = 1024, NoteHeight = 768;
  std::int32_t NoteBColor = 0xFFFFFF;
  std::string LogoFile;
  std::int32_t LogoTrans = 255, LogoPos = 9, StartNote = 1;
};
std::string OldHeaderBytes(const OldHeader& h);

// The board's header, 851 bytes.
struct BoardHeader {
  std::uint8_t MediaKind = 1;
  std::u16string Title;
  std::u16string Text157;  // the text the old reader stumbled over
  std::u16string Version = u"4.3.0.23";
  std::int32_t FormWidth = 1024, FormHeight = 768;
  std::int32_t NoteColor = 16;
  std::u16string LogoFile;
  std::int32_t LogoTrans = 200, LogoPos = 3, StartNote = 2, StartEventIndex = 5;
  double SaveDate = 45000.5;
  double MediaDuration = 2.0;
  std::int32_t VideoWidth = 0, VideoHeight = 0;
};
std::string BoardHeaderBytes(const BoardHeader& h);

using Files = std::map<std::string, std::string>;

// A contents archive of the files, packed as the board packs (flat names).
std::filesystem::path PackContents(const std::string& archiveName, const Files& files);

// An archive written entry by entry, names exactly as given (paths, "..").
struct RawEntry {
  std::string Name;
  std::string Data;
  bool Symlink = false;
};
std::filesystem::path WriteRawArchive(const std::string& archiveName, const std::vector<RawEntry>& entries);

// A typical 4.3 contents: the board's header, a note list, a note image and
// the media file of the header's kind.
Files Contents43(const BoardHeader& header, const std::string& media);

// A whole 4.3 lesson as the board saves it: the header, a note list with
// plain white note pictures, the recording's start, note changes, free-pen
// strokes on track 0 drawn point by point, and a tone of the given length
// as its sound.
struct LessonStroke {
  float Start = 0;       // media position of the first point, seconds
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // note pixels
  float Duration = 0.3f;  // the points are spread over this time
  int Points = 8;
  std::string Note = "n1";
  std::uint32_t Color = 0x0000FF;  // Windows colour (red)
  int Width = 8;
};
// A picture placed on a note (an inserted photo): the member File, with
// the bytes given, stretched into its frame at its time.
struct LessonPicture {
  float Pos = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;  // note pixels
  std::string Note = "n1";
  std::string File;
  std::string Bytes;
};
struct LessonNoteChange {
  float Pos = 0;
  std::string Note;
};
struct Lesson43 {
  int NoteWidth = 1024, NoteHeight = 768;
  std::vector<std::string> Notes{"n1"};  // picture names without ".jpg"
  std::vector<LessonNoteChange> NoteChanges;
  std::vector<LessonStroke> Strokes;
  std::vector<LessonPicture> Pictures;
  double Seconds = 12;
  std::uint8_t MediaKind = 1;  // 1 audio, 2 video (320 x 240)
};
// The files of the lesson (packed with PackContents).
Files Lesson43Files(const Lesson43& lesson);
// A tone (audio) or a test picture with a tone (video) of the length.
std::string LessonMedia(std::uint8_t mediaKind, double seconds);

// Media of about two seconds.
const std::string& SampleWma();
const std::string& SampleWmv();
const std::string& SampleMp3();

}  // namespace veltra::test
