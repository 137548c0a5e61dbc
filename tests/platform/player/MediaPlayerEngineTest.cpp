// When the media control loads its playback engine: at the first open, not
// when the control is made (the player makes it before its window shows).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "support/TestSupport.h"

using namespace veltra;
using namespace veltra::test;

namespace {

bool EngineLibraryLoaded() {
  void* handle = ::dlopen("libmpv.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TEST(MediaPlayerEngine, IsLoadedAtTheFirstOpenAndThenPlays) {
  // Another suite run before in this process may have loaded it already.
  if (EngineLibraryLoaded())
    GTEST_SKIP() << "the engine library was loaded by an earlier test of this process";
  const std::filesystem::path media = SampleWmaFile();
  platform::TMediaPlayerOptions options;
  options.videoOutput = "null";
  options.audioOutput = "null";
  auto player = std::make_unique<platform::TWindowsMediaPlayer>(nullptr, options);
  EventLog log;
  log.Attach(*player);
  // What the program does with a fresh control before a lesson's media opens.
  player->close();
  EXPECT_EQ(player->openState(), platform::TOpenState::osUndefined);
  EXPECT_EQ(player->currentPosition(), 0.0);
  EXPECT_TRUE(player->URL().isEmpty());
  EXPECT_FALSE(EngineLibraryLoaded()) << "making the control loaded the playback engine";

  ASSERT_TRUE(OpenAndWaitReady(*player, media));
  EXPECT_TRUE(player->Available());
  EXPECT_TRUE(EngineLibraryLoaded());
  EXPECT_NEAR(player->duration(), kSampleSeconds, 0.2);
  player->play();
  EXPECT_TRUE(WaitUntil([&] { return player->currentPosition() > 0.3; }, 5000)) << "the clock never ran";
}

// The program's stand-ins for the engine's functions are its own: neither the
// engine nor anything loaded with it may bind to them in place of the real
// ones, so the program does not offer them to the loader.
TEST(MediaPlayerEngine, StandInsAreNotOfferedToLoadedLibraries) {
  for (const char* name : {"mpv_create", "mpv_command", "mpv_render_context_create"})
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, name), nullptr) << name << " is exported by the program";
}
