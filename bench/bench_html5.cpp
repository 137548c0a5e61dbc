// The web replay of an hour's lesson, built as the contents save builds it:
// 3,000 pen strokes of 60 points each, a rectangle every tenth event, a
// page change every 75 events on alternating pages and an edit every 150.
// Every page visit redraws its page, so the generator's cost grows with
// visits times objects when it walks the lists for each object.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "board/html5/Html5Export.h"
#include "shared/uEvent_43.h"

namespace {

using namespace veltra;

constexpr int kStrokes = 3000;
constexpr int kPointsPerStroke = 60;

void BuildLesson() {
  ResetEventLists();
  float t = 0;
  auto master = [&](TEventKind kind, const std::u16string& page) -> TEventMaster& {
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = kind;
    EM->MediaPos = t;
    EM->EventID = static_cast<uint16_t>(MasterLists[0].size());
    EM->NoteName = page;
    MasterLists[0].push_back(std::move(EM));
    return *MasterLists[0].back();
  };
  auto detail = [&](const TEventMaster& EM, TMyRect frame) -> TEventDetail& {
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM.EventID;
    D->OriginRF = D->BoundRF = frame;
    D->osP = D->msP = {frame.X, frame.Y};
    D->oeP = D->meP = {frame.X + frame.Width, frame.Y + frame.Height};
    D->PenColor = 0x0000FF;
    D->PenWidth = 3;
    D->Transparent = 255;
    DetailLists[0].push_back(std::move(D));
    return *DetailLists[0].back();
  };
  std::u16string page = u"w_000000000000001";
  master(TEventKind::ekStartRec, page);
  for (int i = 0; i < kStrokes; ++i) {
    t += 1.2f;
    if (i % 75 == 74) {
      page = page == u"w_000000000000001" ? u"w_000000000000002" : u"w_000000000000001";
      master(TEventKind::ekNoteChange, page);
    }
    if (i % 10 == 0) detail(master(TEventKind::ekFillRect, page), {i % 1500, i % 900, 40, 30});
    if (i % 150 == 149) {
      master(TEventKind::ekMove, page);
      // The snapshot of the edit: the page's objects, as the board writes it.
      for (const auto& D : DetailLists[0]) {
        auto R = std::make_unique<TModifyEvent>();
        R->DetailID = D->EventID;
        R->MediaPos = t;
        R->Kind = MasterLists[0][D->EventID]->Kind;
        R->BoundRF = D->BoundRF;
        R->msP = D->msP;
        R->meP = D->meP;
        ModifyEventLists[0].push_back(std::move(R));
      }
    }
    const int x = (i * 37) % 1700, y = (i * 53) % 950;
    TEventMaster& EM = master(TEventKind::ekFree, page);
    detail(EM, {x, y, kPointsPerStroke * 2, kPointsPerStroke});
    for (int p = 0; p < kPointsPerStroke; ++p) {
      TFreePenPoints F;
      F.EventID = EM.EventID;
      F.MediaPos = t + p * 0.01f;
      F.MouseAction =
          p == 0 ? TMouseBtn::mobDown : (p + 1 == kPointsPerStroke ? TMouseBtn::mobUp : TMouseBtn::mobMove);
      F.oP = F.mP = {x + 2 * p, y + p};
      FreePenLists[0].push_back(F);
    }
  }
}

void BM_BuildReplayOfAnHoursLesson(benchmark::State& state) {
  BuildLesson();
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto files = html5::BuildHtml5(html5::THtml5Input{u"Lesson", 1920, 1080});
    lines = 0;
    for (const auto& f : files) lines += f.Lines.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  ResetEventLists();
}
BENCHMARK(BM_BuildReplayOfAnHoursLesson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
