/*
 * Loads the encoder library and puts its four entries into global function pointers. Binding
 * begins by releasing any earlier binding, so repeated calls do not pile up handles.
 */
#include "board/uScreenEncoder.h"

#include "shared/uTypes.h"

#include <dlfcn.h>

namespace veltra {

bool BindScreenEncoder(const std::filesystem::path& programFolder) {
  UnbindScreenEncoder();
  const auto path = programFolder / "libFramegrab.so";
  // The absolute path keeps the loader from searching anywhere else.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return false;
  FramegrabModule = module;
  StartEncProc = reinterpret_cast<TStartEncProc>(::dlsym(module, "StartEnc"));
  EndEncProc = reinterpret_cast<TEncProc>(::dlsym(module, "EndEnc"));
  PauseEncProc = reinterpret_cast<TEncProc>(::dlsym(module, "PauseEnc"));
  ResumeEncProc = reinterpret_cast<TEncProc>(::dlsym(module, "ResumeEnc"));
  return StartEncProc && EndEncProc && PauseEncProc && ResumeEncProc;
}

void UnbindScreenEncoder() {
  // The pointers are emptied before the library is closed, since they would then lead into
  // unloaded code.
  StartEncProc = nullptr;
  EndEncProc = PauseEncProc = ResumeEncProc = nullptr;
  if (FramegrabModule) ::dlclose(FramegrabModule);
  FramegrabModule = nullptr;
}

}  // namespace veltra
