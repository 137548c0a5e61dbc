// A library with the screen encoder's four entry names, to test that the
// board binds them by name. It encodes nothing: profile 0 is accepted, any
// other refused, so a test sees that the bound entry really is this code.
extern "C" {
__attribute__((visibility("default"))) int StartEnc(const char*, int profile) { return profile == 0 ? 1 : 0; }
__attribute__((visibility("default"))) void EndEnc() {}
__attribute__((visibility("default"))) void PauseEnc() {}
__attribute__((visibility("default"))) void ResumeEnc() {}
}
