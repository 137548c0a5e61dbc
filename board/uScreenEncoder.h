// The binding of the screen-encoder library Framegrab, loaded by name from
// the program folder by the board's first screen recording. When the library
// or one of its four entries is missing the entry points stay empty and the
// board runs without screen recording.
#pragma once

#include <filesystem>

namespace veltra {

// Loads libFramegrab.so from the folder and binds StartEnc, EndEnc, PauseEnc
// and ResumeEnc into the globals of uTypes; true when all four are bound.
bool BindScreenEncoder(const std::filesystem::path& programFolder);
// Empties the entry points and frees the library.
void UnbindScreenEncoder();

}  // namespace veltra
