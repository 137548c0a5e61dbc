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
  s.Add(static_cast<std::uint64_t>(o.Points.size()));
  for (const TFreePenPoints* F : o.Points) {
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

// The page's place and entry: another page, or another file under the same
// number, paints every tile again.
std::u16string PageKey(const TPaintSource& source, int NoteIndex) {
  const std::u16string entry = NoteIndex >= 0 && static_cast<std::size_t>(NoteIndex) < source.Notes.size()
                                   ? source.Notes[static_cast<std::size_t>(NoteIndex)]
                                   : std::u16string();
  return QString::number(NoteIndex).toStdU16String() + u"|" + entry;
}

}  // namespace

TPageTiles::TPageTiles(int threads) : FPicture(threads) {
  for (int i = 0; i < FPicture.Threads(); ++i) FPainters.push_back(std::make_unique<TObjectPainter>());
}

TPageTiles::~TPageTiles() = default;

void TPageTiles::SetLogo(const TInfo& info) {
  const TBitmap32& background = FPicture.Background();
  FPicture.SetLogo(LogoKey(info, background.Width(), background.Height()),
                   [&info](TBitmap32& logo) { DrawLogo(logo, info); });
}

TPageTiles::TStats TPageTiles::Render(const TPaintSource& source, int NoteIndex, TBitmap32& target) {
  TBoardTileSource objects(source, NoteIndex, FPainters);
  FLastStats = FPicture.Render(objects, PageKey(source, NoteIndex), target);
  return FLastStats;
}

bool TPageTiles::Shows(const TPaintSource& source, int NoteIndex) const {
  return FPicture.Shows(PageKey(source, NoteIndex));
}

std::vector<TPixelBox> TPageTiles::RenderPending(const TPaintSource& source, int NoteIndex, TBitmap32* target,
                                                 TPixelBox first, std::size_t limit) {
  TBoardTileSource objects(source, NoteIndex, FPainters);
  FLastStats = FPicture.Update(objects, PageKey(source, NoteIndex));
  std::vector<TPixelBox> painted = FPicture.PaintPending(objects, target, first, limit);
  FLastStats.TilesPainted = static_cast<int>(painted.size());
  return painted;
}

}  // namespace veltra
