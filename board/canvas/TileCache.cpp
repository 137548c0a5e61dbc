#include "board/canvas/TileCache.h"

#include <QString>

#include <bit>
#include <filesystem>
#include <string>

#include "shared/uSignature.h"

namespace veltra {

using platform::TBitmap32;
using platform::TPixelBox;

namespace {

std::uint64_t SignatureOf(const TPageObjects& objects, const TPageObjects::TObject& o) {
  TSignature s;
  const TEventMaster& EM = *o.EM;
  const TEventDetail& D = *o.D;
  s.Add(static_cast<std::uint64_t>(EM.Kind));
  s.Add(static_cast<std::uint64_t>(EM.TouchIndex));
  if (EM.Kind == TEventKind::ekImage) {
    const auto& texts = objects.Source().StrData;
    s.Add(EM.StrData < texts.size() ? texts[EM.StrData] : std::u16string());
  }
  s.Add(D.msP);
  s.Add(D.meP);
  s.Add(D.OriginRF);
  s.Add(D.BoundRF);
  s.Add(static_cast<std::uint64_t>(D.PenColor));
  s.Add(static_cast<std::uint64_t>(static_cast<std::uint16_t>(D.PenWidth)));
  s.Add(D.Angle);
  s.Add((static_cast<std::uint64_t>(D.Transparent) << 40) | (static_cast<std::uint64_t>(D.NoteWidth) << 24) |
        (static_cast<std::uint64_t>(D.NoteHeight) << 8) | (D.isTablet ? 1u : 0u));
  const TPointsView points = objects.PointsOf(o);
  s.Add(static_cast<std::uint64_t>(points.size()));
  for (const TFreePenPoints* F : points) {
    s.Add(F->mP);
    s.Add((static_cast<std::uint64_t>(F->MouseAction) << 32) | std::bit_cast<std::uint32_t>(F->Press));
  }
  for (const TPageObjects::TCut& cut : objects.CutsOf(D.EventID)) {
    s.Add(static_cast<std::uint64_t>(cut.Sub->EraseID));
    s.Add(cut.Sub->BoundRF);
    s.Add(cut.Sub->Angle);
    s.Add(static_cast<std::uint64_t>(cut.Size));
    s.Add((static_cast<std::uint64_t>(cut.Eraser->NoteWidth) << 16) | cut.Eraser->NoteHeight);
    s.Add(cut.RunsSignature);
  }
  return s.Value();
}

std::u16string LogoKey(const TInfo& info, int width, int height) {
  std::error_code ec;
  const std::filesystem::path file(info.LogoFile);
  if (info.LogoFile.empty() || !std::filesystem::is_regular_file(file, ec)) return {};
  const auto time = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  const auto size = std::filesystem::file_size(file, ec);
  return info.LogoFile + u"|" +
         QString::asprintf("%d|%d|%lld|%llu|%d|%d", info.LogoPos, info.LogoTrans, static_cast<long long>(time),
                           static_cast<unsigned long long>(size), width, height)
             .toStdU16String();
}

// One page of the board's document as the tile picture reads it: its
// objects in drawing order, recorded through one object painter per worker.
class TBoardTileSource final : public TTileSource {
 public:
  TBoardTileSource(const TPaintSource& source, int NoteIndex,
                   std::vector<std::unique_ptr<TObjectPainter>>& painters)
      : FObjects(source, NoteIndex), FList(FObjects.OnPage(NoteIndex)), FPainters(painters) {
    for (auto& painter : FPainters) painter->BeginPage();
  }
  [[nodiscard]] std::size_t Count() const override { return FList.size(); }
  [[nodiscard]] const void* Key(std::size_t i) const override { return FList[i].EM; }
  [[nodiscard]] std::uint64_t Signature(std::size_t i) const override { return SignatureOf(FObjects, FList[i]); }
  void Record(std::size_t i, int worker, int width, int height, platform::TFillRecording& fills) override {
    FPainters[static_cast<std::size_t>(worker)]->Record(FObjects, FList[i], width, height, fills);
  }
  [[nodiscard]] TPixelBox PainterBounds(std::size_t i, int width, int height) const override {
    return TObjectPainter::WorkArea(*FList[i].D, width, height);
  }
  void DrawWithin(std::size_t i, TBitmap32& picture, TPixelBox box) override {
    FPainters[0]->DrawWithin(FObjects, FList[i], picture, box);
  }

 private:
  const TPageObjects FObjects;
  const std::span<const TPageObjects::TObject> FList;
  std::vector<std::unique_ptr<TObjectPainter>>& FPainters;
};

// The same for a board that tells its edits: the document's index and every
// object's signature are kept between redraws (TPageTiles::TKept) and only
// what was edited or appended is looked at again. Deleted objects stay in
// the list, drawing nothing, so that a delete and its undo change one
// object's look and not the order of the others.
class TKeptTileSource final : public TTileSource {
 public:
  TKeptTileSource(const TPageObjects& objects, int NoteIndex, const std::vector<std::uint64_t>& signatures,
                  const std::vector<std::uint8_t>& hidden, const TChanges* changes,
                  std::vector<std::unique_ptr<TObjectPainter>>& painters)
      : FObjects(objects),
        FList(objects.OnPage(NoteIndex)),
        FSignatures(signatures),
        FHidden(hidden),
        FChanges(changes),
        FPainters(painters) {
    for (auto& painter : FPainters) painter->BeginPage();
  }
  [[nodiscard]] std::size_t Count() const override { return FList.size(); }
  [[nodiscard]] const void* Key(std::size_t i) const override { return FList[i].EM; }
  [[nodiscard]] std::uint64_t Signature(std::size_t i) const override { return FSignatures[i]; }
  void Record(std::size_t i, int worker, int width, int height, platform::TFillRecording& fills) override {
    if (FHidden[i]) return;
    FPainters[static_cast<std::size_t>(worker)]->Record(FObjects, FList[i], width, height, fills);
  }
  [[nodiscard]] TPixelBox PainterBounds(std::size_t i, int width, int height) const override {
    if (FHidden[i]) return {};
    return TObjectPainter::WorkArea(*FList[i].D, width, height);
  }
  void DrawWithin(std::size_t i, TBitmap32& picture, TPixelBox box) override {
    if (!FHidden[i]) FPainters[0]->DrawWithin(FObjects, FList[i], picture, box);
  }
  [[nodiscard]] const TChanges* Changes() const override { return FChanges; }

 private:
  const TPageObjects& FObjects;
  const std::span<const TPageObjects::TObject> FList;
  const std::vector<std::uint64_t>& FSignatures;
  const std::vector<std::uint8_t>& FHidden;
  const TChanges* FChanges;
  std::vector<std::unique_ptr<TObjectPainter>>& FPainters;
};

// What the texts of a document name: its pages and its pictures' files.
std::uint64_t TextsSignature(const TPaintSource& source) {
  TSignature s;
  s.Add(static_cast<std::uint64_t>(source.Notes.size()));
  for (const std::u16string& note : source.Notes) s.Add(note);
  s.Add(static_cast<std::uint64_t>(source.StrData.size()));
  for (const std::u16string& text : source.StrData) s.Add(text);
  s.Add(source.WorkFolder.u16string());
  return s.Value();
}

// The page's place and entry: another page, or another file under the same
// number, paints every tile again.
std::u16string PageKey(const TPaintSource& source, int NoteIndex) {
  const std::u16string entry = NoteIndex >= 0 && static_cast<std::size_t>(NoteIndex) < source.Notes.size()
                                   ? source.Notes[static_cast<std::size_t>(NoteIndex)]
                                   : std::u16string();
  return QString::number(NoteIndex).toStdU16String() + u"|" + entry;
}

}  // namespace

// The index of the document and its objects' signatures, kept between
// redraws when the tiles follow the board's edits.
struct TPageTiles::TKept {
  std::unique_ptr<TPageObjects> Objects;
  // Which document it indexes: its lists, and what its texts name.
  const void* Lists = nullptr;
  std::uint64_t Texts = 0;
  // TDocumentEdits' revision when it was last brought up to date.
  std::uint64_t Revision = 0;
  // Per page, per place on it: the object's signature and whether it is
  // deleted. Empty: not worked out since the index was made.
  std::vector<std::vector<std::uint64_t>> Signatures;
  std::vector<std::vector<std::uint8_t>> Hidden;
  std::vector<std::size_t> HiddenCount;
  // The page the picture was last brought up to date with, its number of
  // objects then and the places on it changed since.
  int ShownPage = -1;
  std::size_t ShownCount = 0;
  bool Complete = false;  // Changes holds all that changed since
  TTileSource::TChanges Changes;

  void Rebuild(const TPaintSource& source) {
    Objects = std::make_unique<TPageObjects>(source, -1, true);
    Lists = &source.Masters;
    Texts = TextsSignature(source);
    Signatures.assign(source.Notes.size(), {});
    Hidden.assign(source.Notes.size(), {});
    HiddenCount.assign(source.Notes.size(), 0);
    Complete = false;
  }
  void Sign(int page, std::size_t place) {
    const TPageObjects::TObject& o = Objects->OnPage(page)[place];
    auto& hidden = Hidden[static_cast<std::size_t>(page)];
    const bool now = o.D->Deleted;
    if (static_cast<bool>(hidden[place]) != now) {
      std::size_t& count = HiddenCount[static_cast<std::size_t>(page)];
      count = now ? count + 1 : count - 1;
      hidden[place] = now;
    }
    // A deleted object draws nothing, whatever else it holds.
    Signatures[static_cast<std::size_t>(page)][place] = now ? 0x5DE1E7EDull : SignatureOf(*Objects, o);
  }
  void SignPage(int page) {
    const std::size_t n = Objects->OnPage(page).size();
    Signatures[static_cast<std::size_t>(page)].assign(n, 0);
    Hidden[static_cast<std::size_t>(page)].assign(n, 0);
    HiddenCount[static_cast<std::size_t>(page)] = 0;
    for (std::size_t i = 0; i < n; ++i) Sign(page, i);
  }
  // One object (page, place) looks otherwise, or came.
  void Touched(int page, std::size_t place) {
    const auto p = static_cast<std::size_t>(page);
    if (p >= Signatures.size() || Signatures[p].empty()) return;  // worked out when the page is shown
    const std::size_t n = Objects->OnPage(page).size();
    if (Signatures[p].size() < n) {
      // New objects at the page's end.
      std::size_t i = Signatures[p].size();
      Signatures[p].resize(n, 0);
      Hidden[p].resize(n, 0);
      for (; i < n; ++i) Sign(page, i);
    }
    Sign(page, place);
    if (page == ShownPage) Changes.Changed.push_back(place);
  }

  // Brings the index and the signatures of page NoteIndex up to date.
  void Follow(const TPaintSource& source, int NoteIndex) {
    std::vector<const TEventDetail*> edited;
    bool whole = !Objects || Lists != &source.Masters || !TDocumentEdits::Since(Revision, edited) ||
                 Texts != TextsSignature(source);
    std::vector<std::pair<int, std::size_t>> places;
    if (!whole) {
      switch (Objects->Growth()) {
        case TPageObjects::TGrowth::Same:
          break;
        case TPageObjects::TGrowth::Appended:
          whole = !Objects->TakeAppended(places);
          break;
        case TPageObjects::TGrowth::Other:
          whole = true;
          break;
      }
    }
    if (!whole) {
      for (const TEventDetail* D : edited) {
        // An eraser's stroke taken back or given again changes the cuts
        // of every object it crossed.
        if (!Objects->PlacesOf(D, places) && Objects->IsCutter(D)) {
          whole = true;
          break;
        }
      }
      // The object each slot added last may still be finishing (its frame
      // and width are set at the pen's lift): it is looked at again.
      for (const auto& details : source.Details)
        if (!details.empty()) (void)Objects->PlacesOf(details.back().get(), places);
    }
    Revision = TDocumentEdits::Revision();
    if (whole) {
      Rebuild(source);
      places.clear();
    }
    for (const auto& [page, place] : places) Touched(page, place);
    if (NoteIndex >= 0 && static_cast<std::size_t>(NoteIndex) < Signatures.size() &&
        Signatures[static_cast<std::size_t>(NoteIndex)].size() != Objects->OnPage(NoteIndex).size())
      SignPage(NoteIndex);
    if (NoteIndex != ShownPage) Complete = false;
  }
  // The changes for the picture's next Update, if all of them are known.
  const TTileSource::TChanges* ChangesFor(int NoteIndex) {
    if (!Complete || NoteIndex != ShownPage) return nullptr;
    Changes.Kept = ShownCount;
    return &Changes;
  }
  // The picture was brought up to date with page NoteIndex.
  void Shown(int NoteIndex) {
    ShownPage = NoteIndex;
    ShownCount = Objects->OnPage(NoteIndex).size();
    Changes.Changed.clear();
    Complete = true;
  }
};

TPageTiles::TPageTiles(int threads, bool followEdits) : FPicture(threads) {
  FPicture.KeepBackgroundCompact(true);
  FPicture.KeepCovers(true);
  for (int i = 0; i < FPicture.Threads(); ++i) FPainters.push_back(std::make_unique<TObjectPainter>());
  if (followEdits) FKept = std::make_unique<TKept>();
}

TTileSource& TPageTiles::SourceFor(const TPaintSource& source, int NoteIndex) {
  if (!FKept) {
    FSource = std::make_unique<TBoardTileSource>(source, NoteIndex, FPainters);
    return *FSource;
  }
  FKept->Follow(source, NoteIndex);
  static const std::vector<std::uint64_t> kNoSignatures;
  static const std::vector<std::uint8_t> kNoneHidden;
  const bool listed = NoteIndex >= 0 && static_cast<std::size_t>(NoteIndex) < FKept->Signatures.size();
  FSource = std::make_unique<TKeptTileSource>(
      *FKept->Objects, NoteIndex, listed ? FKept->Signatures[static_cast<std::size_t>(NoteIndex)] : kNoSignatures,
      listed ? FKept->Hidden[static_cast<std::size_t>(NoteIndex)] : kNoneHidden, FKept->ChangesFor(NoteIndex),
      FPainters);
  return *FSource;
}

std::size_t TPageTiles::Bytes() const {
  std::size_t bytes = FPicture.Bytes();
  if (FKept && FKept->Objects) {
    bytes += FKept->Objects->Bytes();
    for (const auto& page : FKept->Signatures) bytes += sizeof(page) + page.capacity() * sizeof(std::uint64_t);
    for (const auto& page : FKept->Hidden) bytes += sizeof(page) + page.capacity();
  }
  return bytes;
}

TPageTiles::~TPageTiles() = default;

void TPageTiles::SetLogo(const TInfo& info) {
  FPicture.SetLogo(LogoKey(info, FPicture.BackgroundWidth(), FPicture.BackgroundHeight()),
                   [&info](TBitmap32& logo) { DrawLogo(logo, info); });
}

TPageTiles::TStats TPageTiles::Render(const TPaintSource& source, int NoteIndex, TBitmap32& target) {
  TTileSource& objects = SourceFor(source, NoteIndex);
  FLastStats = FPicture.Render(objects, PageKey(source, NoteIndex), target);
  Shown(NoteIndex);
  return FLastStats;
}

void TPageTiles::Shown(int NoteIndex) {
  if (!FKept) return;
  if (FPicture.BackgroundWidth() <= 0 || FPicture.BackgroundHeight() <= 0) {
    // The picture took nothing in: the next one compares every object.
    FKept->Complete = false;
    return;
  }
  FKept->Shown(NoteIndex);
  // Deleted objects stay listed but are none of the page's.
  if (NoteIndex >= 0 && static_cast<std::size_t>(NoteIndex) < FKept->HiddenCount.size())
    FLastStats.Objects -= static_cast<int>(FKept->HiddenCount[static_cast<std::size_t>(NoteIndex)]);
}

bool TPageTiles::Shows(const TPaintSource& source, int NoteIndex) const {
  return FPicture.Shows(PageKey(source, NoteIndex));
}

std::vector<TPixelBox> TPageTiles::RenderPending(const TPaintSource& source, int NoteIndex, TBitmap32* target,
                                                 TPixelBox first, std::size_t limit) {
  TTileSource& objects = SourceFor(source, NoteIndex);
  FLastStats = FPicture.Update(objects, PageKey(source, NoteIndex));
  Shown(NoteIndex);
  std::vector<TPixelBox> painted = FPicture.PaintPending(objects, target, first, limit);
  FLastStats.TilesPainted = static_cast<int>(painted.size());
  return painted;
}

}  // namespace veltra
