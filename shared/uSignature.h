// TSignature: what a drawn object's look follows, folded into one number.
// While the number stays the same, what was kept of the object (its fills
// in a tile picture) still holds; any change to a field folded in changes
// it with all but certainty.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/uEvent_43.h"

namespace veltra {

class TSignature {
 public:
  void Add(std::uint64_t v) {
    FHash = (FHash ^ v) * 0x9E3779B97F4A7C15ull;
    FHash ^= FHash >> 31;
  }
  void Add(float v) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
  void Add(const TMyPoint& p) {
    Add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) | static_cast<std::uint32_t>(p.Y));
  }
  void Add(const TMyRect& r) {
    Add(TMyPoint{r.X, r.Y});
    Add((static_cast<std::uint64_t>(r.Width) << 16) | r.Height);
  }
  void Add(const std::u16string& s) {
    Add(static_cast<std::uint64_t>(s.size()));
    for (char16_t c : s) Add(static_cast<std::uint64_t>(c));
  }
  void Add(const void* p) { Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
  [[nodiscard]] std::uint64_t Value() const { return FHash; }

 private:
  std::uint64_t FHash = 0x84222325CBF29CE4ull;
};

}  // namespace veltra

namespace veltra {

// What the board's edits tell the pictures kept of its document. Every path
// that changes how an object looks (its detail's fields, its stroke points,
// the eraser cuts in it) names the object's detail; a path that changes
// anything else, or cannot say what, tells that the whole document changed.
// A kept picture asks what was told since it last looked, and looks at the
// whole document again when the answer is not complete. Window thread only.
class TDocumentEdits {
 public:
  // One object's look changed.
  static void Object(const TEventDetail* D) {
    TState& s = State();
    ++s.Revision;
    if (!D) {
      s.AllAt = s.Revision;
      return;
    }
    if (s.Log.size() >= kLogLimit) {
      // The oldest half is forgotten: whoever has not looked since must
      // look at everything.
      s.LostUpTo = s.Log[s.Log.size() / 2 - 1].first;
      s.Log.erase(s.Log.begin(), s.Log.begin() + static_cast<std::ptrdiff_t>(s.Log.size() / 2));
    }
    s.Log.emplace_back(s.Revision, D);
  }
  static void Object(const TEventDetail& D) { Object(&D); }
  // Anything may have changed: objects added or taken away anywhere in the
  // lists, their order, pages, a new document.
  static void All() {
    TState& s = State();
    s.AllAt = ++s.Revision;
    s.Log.clear();
    s.LostUpTo = s.Revision;
  }
  [[nodiscard]] static std::uint64_t Revision() { return State().Revision; }
  // The details named after revision `since` (in any order, repeats
  // possible) into out; false when that is not all that changed since.
  [[nodiscard]] static bool Since(std::uint64_t since, std::vector<const TEventDetail*>& out) {
    const TState& s = State();
    if (since < s.AllAt || since < s.LostUpTo) return false;
    for (auto it = s.Log.rbegin(); it != s.Log.rend() && it->first > since; ++it) out.push_back(it->second);
    return true;
  }

 private:
  static constexpr std::size_t kLogLimit = 1 << 16;
  struct TState {
    std::uint64_t Revision = 1;
    std::uint64_t AllAt = 1;
    std::uint64_t LostUpTo = 0;
    std::vector<std::pair<std::uint64_t, const TEventDetail*>> Log;
  };
  static TState& State() {
    static TState state;
    return state;
  }
};

}  // namespace veltra
