// Lessons recorded by hand into slot 0 for the web replay tests: page
// visits, objects with their details, pen and eraser points with their
// times, edits with their snapshots; and what to read back from the
// generated files.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "board/html5/Html5Export.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {

namespace fs = std::filesystem;
using html5::THtml5File;
using html5::TStringList;

constexpr TColor kLessonRed = 0x000000FF;     // red 255
constexpr TColor kLessonOrange = 0x000080FF;  // red 255, green 128, blue 0

struct TLessonPoint {
  TMouseBtn Action;
  float MediaPos;
  TMyPoint P;
};

class Html5Lesson : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ResetEventLists();
    StrDataList.clear();
  }
  void TearDown() override {
    ResetEventLists();
    StrDataList.clear();
  }

  struct TObjectState {
    uint16_t Id;
    std::u16string Page;
    TEventKind Kind;
    TMyRect Frame;
    TMyPoint Start, End;
    float Angle;
    bool Deleted;
  };
  // The objects drawn so far and where they stand now.
  std::vector<TObjectState> objects;

  static uint16_t NextId() { return static_cast<uint16_t>(MasterLists[0].size()); }

  static TEventMaster& Master(TEventKind kind, float pos, const std::u16string& page) {
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = kind;
    EM->MediaPos = pos;
    EM->EventID = NextId();
    EM->NoteName = page;
    MasterLists[0].push_back(std::move(EM));
    return *MasterLists[0].back();
  }

  static void Visit(TEventKind kind, float pos, const std::u16string& page) { Master(kind, pos, page); }

  struct TObjectSpec {
    TEventKind Kind = TEventKind::ekRect;
    float MediaPos = 0;
    std::u16string Page;
    TMyRect Frame;
    TMyPoint Start, End;
    TColor Color = kLessonRed;
    int PenWidth = 3;
    uint8_t Alpha = 255;
  };

  TEventDetail& Object(const TObjectSpec& o) {
    TEventMaster& EM = Master(o.Kind, o.MediaPos, o.Page);
    if (IsObjectKind(o.Kind))
      objects.push_back({EM.EventID, o.Page, o.Kind, o.Frame, o.Start, o.End, 0, false});
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM.EventID;
    D->osP = D->msP = o.Start;
    D->oeP = D->meP = o.End;
    D->OriginRF = D->BoundRF = o.Frame;
    D->PenColor = o.Color;
    D->PenWidth = static_cast<int16_t>(o.PenWidth);
    D->Transparent = o.Alpha;
    DetailLists[0].push_back(std::move(D));
    return *DetailLists[0].back();
  }

  static void PenPoints(uint16_t id, const std::vector<TLessonPoint>& points) {
    for (const TLessonPoint& p : points) {
      TFreePenPoints F;
      F.EventID = id;
      F.MouseAction = p.Action;
      F.MediaPos = p.MediaPos;
      F.oP = F.mP = p.P;
      FreePenLists[0].push_back(F);
    }
  }

  static void ErasePoints(uint16_t id, const std::vector<TLessonPoint>& points) {
    for (const TLessonPoint& p : points) {
      auto E = std::make_unique<TErasePoints>();
      E->EventID = id;
      E->MouseAction = p.Action;
      E->MediaPos = p.MediaPos;
      E->oP = p.P;
      ErasePointsLists[0].push_back(std::move(E));
    }
  }

  // An edit at `pos` that leaves the object in the new frame; its snapshot
  // holds every object then on the page, as the board writes it.
  void Edit(TEventKind kind, float pos, const std::u16string& page, const TEventDetail& object,
            TEventKind objectKind, TMyRect frame, float angle = 0) {
    for (TObjectState& o : objects) {
      if (o.Id != object.EventID) continue;
      o.Kind = objectKind;
      o.Frame = frame;
      o.Start = {frame.X, frame.Y};
      o.End = {frame.X + frame.Width, frame.Y + frame.Height};
      o.Angle = angle;
    }
    Snapshot(kind, pos, page);
  }

  // A deletion of the object: it is missing from the snapshot.
  void Delete(float pos, const std::u16string& page, const TEventDetail& object) {
    for (TObjectState& o : objects)
      if (o.Id == object.EventID) o.Deleted = true;
    Snapshot(TEventKind::ekDel, pos, page);
  }

  void Snapshot(TEventKind kind, float pos, const std::u16string& page) {
    Master(kind, pos, page);
    for (const TObjectState& o : objects) {
      if (o.Page != page || o.Deleted) continue;
      auto R = std::make_unique<TModifyEvent>();
      R->DetailID = o.Id;
      R->MediaPos = pos;
      R->Kind = o.Kind;
      R->BoundRF = o.Frame;
      R->msP = o.Start;
      R->meP = o.End;
      R->StrData = MasterLists[0][o.Id]->StrData;
      R->Angle = o.Angle;
      ModifyEventLists[0].push_back(std::move(R));
    }
  }

  static std::vector<THtml5File> Build(std::u16string title = u"Lesson") {
    return html5::BuildHtml5(html5::THtml5Input{std::move(title), 800, 600});
  }

  // The last file of that name (a later one replaces an earlier one).
  static const THtml5File* File(const std::vector<THtml5File>& files, const std::string& name) {
    const THtml5File* found = nullptr;
    for (const THtml5File& f : files)
      if (f.Name == name) found = &f;
    return found;
  }

  static std::vector<std::string> Names(const std::vector<THtml5File>& files) {
    std::vector<std::string> names;
    for (const THtml5File& f : files) names.push_back(f.Name);
    return names;
  }

  // The lines stand one after another somewhere in the file.
  static ::testing::AssertionResult HasRun(const THtml5File* f, const TStringList& run) {
    if (!f) return ::testing::AssertionFailure() << "no such file";
    const auto at = std::search(f->Lines.begin(), f->Lines.end(), run.begin(), run.end());
    if (at != f->Lines.end()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << f->Name << " lacks the lines:\n";
    for (const std::string& l : run) failure << "  [" << l << "]\n";
    failure << "it holds:\n";
    for (const std::string& l : f->Lines) failure << "  [" << l << "]\n";
    return failure;
  }

  // The lines of the function that the header line opens, up to its lone
  // closing brace.
  static THtml5File Function(const THtml5File* f, const std::string& header) {
    THtml5File body{header, {}};
    if (!f) return body;
    auto at = std::find(f->Lines.begin(), f->Lines.end(), header);
    for (; at != f->Lines.end() && *at != "}"; ++at) body.Lines.push_back(*at);
    return body;
  }

  static bool HasLine(const THtml5File* f, const std::string& line) {
    return f && std::find(f->Lines.begin(), f->Lines.end(), line) != f->Lines.end();
  }
};

// `node --check` over a script; the message when it fails.
inline std::string NodeCheck(const fs::path& script) {
  QProcess node;
  node.setProcessChannelMode(QProcess::MergedChannels);
  node.start("node", {"--check", QString::fromStdString(script.string())});
  if (!node.waitForFinished(60000)) return "node did not finish";
  if (node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
    return "node --check " + script.filename().string() + ": " + node.readAll().toStdString();
  return {};
}

// The inline script blocks of a page, each as its own script text.
inline std::vector<std::string> InlineScripts(const std::string& page) {
  std::vector<std::string> scripts;
  std::size_t at = 0;
  while ((at = page.find("<script", at)) != std::string::npos) {
    const std::size_t open = page.find('>', at);
    const std::size_t close = page.find("</script>", open);
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string tag = page.substr(at, open - at);
    if (tag.find("src=") == std::string::npos) scripts.push_back(page.substr(open + 1, close - open - 1));
    at = close + 9;
  }
  return scripts;
}

}  // namespace veltra::test
