// Loads the bytes of a record file into one of the record stores (chosen by
// the first byte: the 4.3 stores, then those of the older formats) and walks
// it the way the loaders, the upgrade and the player do, checking that the
// cursor never leaves the store, that a record read back writes the same
// bytes again and that no name that passes as plain could leave a folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "shared/RecordCodec.h"
#include "shared/uEvent.h"
#include "shared/uEvent_411710.h"
#include "shared/uEvent_41181.h"
#include "shared/uEvent_43.h"

namespace {

using namespace veltra;

void Check(bool ok) {
  if (!ok) std::abort();
}

template <typename Store>
void CheckCursor(const Store& store) {
  const int64_t p = store.GetPosition();
  Check(p >= 0 && p <= static_cast<int64_t>(store.RecCount()) * Store::R && p % Store::R == 0);
  Check(store.RecCount() == static_cast<int32_t>(store.Bytes().size() / Store::R));
}

// What a loader does with each record: make the event object from it.
void Use(const TEMInfo& i, int cp) {
  (void)FromInfo(i, cp);
}
void Use(const TEMInfo432& i, int cp) {
  (void)FromInfo(i, cp);
}
void Use(const TEDInfo& i, int) {
  (void)FromInfo(i);
}
void Use(const TFreePenInfo& i, int) {
  (void)FromInfo(i);
}
void Use(const TModifyEventInfo& i, int) {
  (void)FromInfo(i);
}
void Use(const TErasePointsInfo& i, int) {
  (void)FromInfo(i);
}
void Use(const TEDSubInfo& i, int) {
  (void)FromInfo(i);
}
// A name the loaders would join to a folder: if it passes, it holds no way
// out of the folder.
void UseName(const std::string& bytes, int cp) {
  Check(bytes.size() <= 255);
  const auto name = PlainFileName(bytes, cp);
  if (!name) return;
  Check(!name->empty() && name->find(u"..") == std::u16string::npos);
  for (char16_t c : *name) Check(c != u'/' && c != u'\\' && c != u':' && c != 0);
}
void Use(const TDrawInfo& i, int cp) {
  UseName(i.ImageName, cp);
  UseName(i.BGName, cp);
}
void Use(const fmt411710::TDrawInfo& i, int cp) {
  UseName(i.ImageName, cp);
}
void Use(const fmt41181::TRecDetailInfo& i, int cp) {
  UseName(i.ImageName, cp);
  UseName(i.BGName, cp);
}
void Use(const fmt411710::TRecDetailInfo& i, int cp) {
  UseName(i.ImageName, cp);
}
void Use(const TPtsInfo&, int) {}
void Use(const fmt41181::TRecHeaderInfo&, int) {}
void Use(const fmt41181::TRecPtsInfo&, int) {}

template <typename Store>
void Run(std::span<const uint8_t> bytes, uint8_t control) {
  const int codePage = (control & 0x80) ? 949 : 1252;
  Store store;
  store.LoadRecFromBytes(bytes);
  CheckCursor(store);
  for (int i = 1; i <= store.RecCount(); ++i) {
    Use(store.Buffer(), codePage);
    // Decoding is a fixed point after one pass: what was read writes back
    // unchanged once normalised.
    const auto once = rec::EncodeRecord(store.Buffer());
    using Info = std::remove_cvref_t<decltype(store.Buffer())>;
    const Info again = rec::DecodeRecord<Info>(std::span<const uint8_t, Info::kSize>(once));
    const auto twice = rec::EncodeRecord(again);
    Check(std::memcmp(once.data(), twice.data(), once.size()) == 0);
    store.GoNext();
    CheckCursor(store);
  }
  store.GoLast();
  CheckCursor(store);
  store.GoPrev();
  CheckCursor(store);
  store.SetCurrRec(static_cast<int32_t>(control & 0x3F) - 8);
  CheckCursor(store);
  store.GoNext();
  CheckCursor(store);
  store.WriteRec();
  Check(store.GetPosition() <= static_cast<int32_t>(store.Bytes().size()));
  store.SaveRec(store.Buffer());
  CheckCursor(store);
  store.GoFirst();
  CheckCursor(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  switch (control % 17) {
    case 0:
      Run<TEMStorage>(bytes, control);
      break;
    case 1:
      Run<TEMStorage432>(bytes, control);
      break;
    case 2:
      Run<TEDStorage>(bytes, control);
      break;
    case 3:
      Run<TFreePenStorage>(bytes, control);
      break;
    case 4:
      Run<TModifyEventStorage>(bytes, control);
      break;
    case 5:
      Run<TErasePointsStorage>(bytes, control);
      break;
    case 6:
      Run<TEDSubStorage>(bytes, control);
      break;
    case 7:
      Run<fmt41181::TDrawStorage>(bytes, control);
      break;
    case 8:
      Run<fmt41181::TPtsStorage>(bytes, control);
      break;
    case 9:
      Run<fmt41181::TRecHeaderStorage>(bytes, control);
      break;
    case 10:
      Run<fmt41181::TRecDetailStorage>(bytes, control);
      break;
    case 11:
      Run<fmt41181::TRecPtsStorage>(bytes, control);
      break;
    case 12:
      Run<fmt411710::TDrawStorage>(bytes, control);
      break;
    case 13:
      Run<fmt411710::TPtsStorage>(bytes, control);
      break;
    case 14:
      Run<fmt411710::TRecHeaderStorage>(bytes, control);
      break;
    case 15:
      Run<fmt411710::TRecDetailStorage>(bytes, control);
      break;
    default:
      Run<fmt411710::TRecPtsStorage>(bytes, control);
      break;
  }
  return 0;
}
