// Fuzzes how both programs interpret their "Config.ini" over arbitrary file
// bytes: the board's settings (board/uSettings: LoadConfig into TInfo and
// the gallery list) and the player's (player/uConfig: LoadPlayerConfig into
// the uPub globals). Whatever the bytes, every setting with a range comes
// out inside it, and what the program writes back reads back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "board/uSettings.h"
#include "player/uConfig.h"
#include "player/uPub.h"
#include "shared/uTypes.h"

namespace {

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;
using veltra::fuzz::WriteBytes;

namespace fs = std::filesystem;
using namespace veltra;

constexpr int kScreenWidth = 1920;

// The board's settings that are numbers or switches: what must survive a
// write and a read unchanged.
auto BoardNumbers(const TInfo& i) {
  return std::tuple(i.FloatingX, i.FloatingY, i.UseDual, i.AskRecName, i.ContentsType, i.VideoDevice,
                    i.InputType, i.AudioDevice, i.VideoPos, i.UseDVAudio, i.NoteColor, i.LogoPos, i.LogoTrans,
                    i.BGTrans, i.PenColor, i.PenWidth, i.FPenWidth1, i.FPenWidth2, i.FPenWidth3, i.FPenWidth4,
                    i.EraserSize, i.MultiInputMode, i.ConfirmAllEraser, i.ConfirmRec, i.UsePenOnlyDrawing,
                    i.ShowCursor, i.ToolPos, i.RememberToolPos, i.ShowImportMsg, i.MultiPen, i.Language,
                    i.ServerPort, i.SaveID, i.UseDefaultUpdateServer, i.UpdateServerIndex, i.GestureMode);
}

bool In(int value, int low, int high) {
  return value >= low && value <= high;
}

void CheckBoardRanges(const TInfo& i) {
  Check(In(i.ContentsType, 0, 3) && In(i.VideoPos, 0, 3));
  Check(In(i.NoteColor, 0, kColorCount - 1) && In(i.PenColor, 0, kColorCount - 1));
  Check(In(i.LogoPos, 1, 9) && In(i.LogoTrans, 0, 255) && In(i.BGTrans, 0, 255));
  for (int width : {i.PenWidth, i.FPenWidth1, i.FPenWidth2, i.FPenWidth3, i.FPenWidth4})
    Check(In(width, 1, 10));
  Check(i.EraserSize == 10 || i.EraserSize == 20 || i.EraserSize == 30);
  const int tool = i.RememberToolPos ? (i.ToolPos & 0xFF) : i.ToolPos;
  Check(In(tool, 0, static_cast<int>(TToolPosition::fpMulti)));
  Check(!i.VideoProfile.empty());
  // What names a file or folder becomes a path as the board makes one; a
  // name it cannot hold would throw here, as it would at the board's paint.
  for (const std::u16string* name : {&i.DocFolder, &i.SaveNote, &i.RecFolder, &i.RecName, &i.VideoProfile,
                                     &i.AudioProfile, &i.LogoFile, &i.BGFile, &i.UserGallery}) {
    Check(name->find(u'\0') == std::u16string::npos);
    (void)fs::path(*name);
  }
}

auto PlayerNumbers() {
  using namespace veltra::player;
  return std::tuple(UsePlayPos, JumpTime, CtrlJumpTime, ShiftJumpTime, UseShortKey, UseAutoUpdate,
                    UseDefaultServer, ServerIndex, Language);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TFuzzFolder folder("config");
  const fs::path board = folder.Path() / "board", player = folder.Path() / "player";
  WriteBytes(board / "Config.ini", data, size);
  WriteBytes(player / "Config.ini", data, size);

  TInfo info;
  std::vector<std::u16string> gallery;
  LoadConfig(board, kScreenWidth, info, gallery);
  CheckBoardRanges(info);
  for (const std::u16string& entry : gallery)
    Check(!entry.empty() && entry.find(u';') == std::u16string::npos);
  // Written back as the board writes at its close, from where it stands.
  TLiveSettings live;
  live.FloatingX = info.FloatingX;
  live.FloatingY = info.FloatingY;
  live.ToolPosition = static_cast<TToolPosition>(info.ToolPos & 0xFF);
  live.GestureChecked = info.GestureMode;
  const bool saved = SaveConfig(board, info, info.PenWidth, gallery, TToolPosition::fpFloating, live);
  Check(saved);
  TInfo again;
  std::vector<std::u16string> galleryAgain;
  LoadConfig(board, kScreenWidth, again, galleryAgain);
  Check(BoardNumbers(again) == BoardNumbers(info));

  player::LoadPlayerConfig(player);
  for (int seconds : {player::JumpTime, player::CtrlJumpTime, player::ShiftJumpTime})
    Check(In(seconds, player::kMinJumpTime, player::kMaxJumpTime));
  const auto numbers = PlayerNumbers();
  Check(player::SavePlayerConfig(player));
  player::LoadPlayerConfig(player);
  Check(PlayerNumbers() == numbers);
  return 0;
}
