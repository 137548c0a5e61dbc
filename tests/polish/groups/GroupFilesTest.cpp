// Where a group lives in the files: a record list of its own beside the
// masters, one per slot that has a grouped master, so that the record files
// every reader knows keep their layout and their bytes. A project without
// that list (every project saved before groups were kept) opens without
// groups; a list that names masters the file does not hold changes nothing
// but what it names rightly; a damaged list is refused as a damaged record
// file is.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "board/files/DocumentFiles.h"
#include "shared/uProjectHeader.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCodePage = 1252;

TGUID Guid(uint8_t seed) {
  TGUID g;
  for (std::size_t i = 0; i < g.Bytes.size(); ++i) g.Bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return g;
}

// A stroke-less document: masters with their details on page "p1", those of
// each slot numbered from 0; groups as given (null: none).
struct TGroupedDocument {
  TDocumentLists Lists;
  void Add(int slot, TGUID group = {}) {
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekFillRect;
    EM->EventID = static_cast<uint16_t>(Lists.Masters[slot].size());
    EM->TouchIndex = static_cast<uint8_t>(slot);
    EM->NoteName = u"p1";
    EM->Group = group;
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    D->OriginRF = D->BoundRF = TMyRect{10 * EM->EventID, 20, 30, 40};
    D->NoteWidth = 800;
    D->NoteHeight = 600;
    D->Transparent = 255;
    Lists.Masters[slot].push_back(std::move(EM));
    Lists.Details[slot].push_back(std::move(D));
  }
  // The page-record master a snapshot leaves: it has no group.
  void AddSnapshotMark(int slot) {
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekDel;
    EM->EventID = static_cast<uint16_t>(Lists.Masters[slot].size());
    EM->NoteName = u"p1";
    Lists.Masters[slot].push_back(std::move(EM));
  }
  std::vector<TGUID> Groups(int slot) const {
    std::vector<TGUID> out;
    for (const auto& EM : Lists.Masters[slot]) out.push_back(EM->Group);
    return out;
  }
};

// Every member of a folder, by name.
std::map<std::string, std::string> Members(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out[entry.path().filename().string()] = ReadFile(entry.path());
  return out;
}

// The slot files of the document, with the other members a project holds,
// in a folder of their own.
fs::path SaveProjectFolder(TGroupedDocument& doc, const std::string& name) {
  const fs::path folder = FreshDir(name);
  WriteSlotFiles(folder, doc.Lists.View(), TTwinStamp{u"lesson.vlp", u"2024/05/06"}, kCodePage);
  TProjectHeader header;
  header.Version = "4.3.0.23";
  header.NoteCount = 1;
  WriteWholeFile(folder / "VLP.dat", EncodeProjectHeader(header));
  WriteTextList(folder / "Notes.inx", {u"p1.jpg"}, kCodePage);
  WriteTextList(folder / "StrData.dat", {}, kCodePage);
  WriteFile(folder / "p1.jpg", "a page");
  return folder;
}

TEST(GroupFiles, AGroupRecordHoldsThePlaceTheIdAndTheGroupOfItsMaster) {
  TGroupStorage store;
  store.SaveRec(TGroupInfo{0x04030201u, 0x0605, Guid(0x10)});
  const std::span<const uint8_t> bytes = store.Bytes();
  ASSERT_EQ(bytes.size(), 22u);
  const std::vector<uint8_t> expected = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x10, 0x17, 0x1E, 0x25, 0x2C,
                                         0x33, 0x3A, 0x41, 0x48, 0x4F, 0x56, 0x5D, 0x64, 0x6B, 0x72, 0x79};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
  store.GoFirst();
  EXPECT_EQ(store.GroupInfo(), (TGroupInfo{0x04030201u, 0x0605, Guid(0x10)}));
}

TEST(GroupFiles, OnlySlotsWithAGroupedMasterGetAGroupFileAndTheOtherFilesKeepTheirBytes) {
  TGroupedDocument grouped, plain;
  for (TGroupedDocument* doc : {&grouped, &plain}) {
    const bool groups = doc == &grouped;
    doc->Add(0, groups ? Guid(1) : TGUID{});
    doc->AddSnapshotMark(0);
    doc->Add(0);
    doc->Add(0, groups ? Guid(1) : TGUID{});
    doc->Add(1);
    doc->Add(2, groups ? Guid(2) : TGUID{});
  }
  const fs::path withGroups = FreshDir("with-groups"), without = FreshDir("without-groups");
  WriteSlotFiles(withGroups, grouped.Lists.View(), TTwinStamp{u"a.vlp", u"2024/05/06"}, kCodePage);
  WriteSlotFiles(without, plain.Lists.View(), TTwinStamp{u"a.vlp", u"2024/05/06"}, kCodePage);

  std::map<std::string, std::string> a = Members(withGroups);
  const std::map<std::string, std::string> b = Members(without);
  for (const auto& [name, bytes] : b) EXPECT_FALSE(name.starts_with("Group_")) << name;
  ASSERT_TRUE(a.count("Group_0.dat") && a.count("Group_2.dat"));
  EXPECT_FALSE(a.count("Group_1.dat")) << "a slot without a group has no group file";

  TGroupStorage slot0;
  slot0.LoadRecFromFile(withGroups / "Group_0.dat");
  ASSERT_EQ(slot0.RecCount(), 2);
  EXPECT_EQ(slot0.GroupInfo(), (TGroupInfo{0, 0, Guid(1)}));
  slot0.GoNext();
  EXPECT_EQ(slot0.GroupInfo(), (TGroupInfo{3, 3, Guid(1)}));
  EXPECT_EQ(a["Group_2.dat"].size(), 22u);

  // What a reader that knows nothing of groups reads is the same.
  a.erase("Group_0.dat");
  a.erase("Group_2.dat");
  EXPECT_EQ(a, b);
}

TEST(GroupFiles, AProjectOpensWithItsGroupsAndOneSavedWithoutThemOpensWithout) {
  TGroupedDocument doc;
  doc.Add(0, Guid(1));
  doc.AddSnapshotMark(0);
  doc.Add(0);
  doc.Add(0, Guid(1));
  doc.Add(3, Guid(9));
  const fs::path folder = SaveProjectFolder(doc, "groups-open");

  TLoadedProject project;
  ASSERT_TRUE(LoadProjectFolder(folder, false, kCodePage, project).Ok());
  TGroupedDocument opened{std::move(project.Lists)};
  EXPECT_EQ(opened.Groups(0), (std::vector<TGUID>{Guid(1), {}, {}, Guid(1)}));
  EXPECT_EQ(opened.Groups(3), (std::vector<TGUID>{Guid(9)}));

  // As a project of an earlier save holds it: no group file at all.
  fs::remove(folder / "Group_0.dat");
  fs::remove(folder / "Group_3.dat");
  TLoadedProject older;
  ASSERT_TRUE(LoadProjectFolder(folder, false, kCodePage, older).Ok());
  TGroupedDocument olderDoc{std::move(older.Lists)};
  EXPECT_EQ(olderDoc.Groups(0), (std::vector<TGUID>(4)));
  EXPECT_EQ(olderDoc.Groups(3), (std::vector<TGUID>(1)));
  ASSERT_EQ(olderDoc.Lists.Masters[0].size(), 4u);
}

TEST(GroupFiles, RecordsThatNameNoMasterOfTheFileArePassedOver) {
  TGroupedDocument doc;
  for (int i = 0; i < 3; ++i) doc.Add(0);
  const fs::path folder = SaveProjectFolder(doc, "groups-foreign");
  TGroupStorage store;
  store.SaveRec(TGroupInfo{0, 0, Guid(4)});  // right
  store.SaveRec(TGroupInfo{1, 7, Guid(4)});  // another master's id at that place
  store.SaveRec(TGroupInfo{9, 2, Guid(4)});  // a place past the file
  store.SaveRec(TGroupInfo{2, 2, TGUID{}});  // the null group
  store.SaveRecToFile(folder / "Group_0.dat");
  // A group file of a slot without masters.
  store.SaveRecToFile(folder / "Group_5.dat");

  TLoadedProject project;
  ASSERT_TRUE(LoadProjectFolder(folder, false, kCodePage, project).Ok());
  TGroupedDocument opened{std::move(project.Lists)};
  EXPECT_EQ(opened.Groups(0), (std::vector<TGUID>{Guid(4), {}, {}}));
  EXPECT_TRUE(opened.Lists.Masters[5].empty());
}

TEST(GroupFiles, AGroupFileCutShortIsRefusedAsADamagedRecordFile) {
  TGroupedDocument doc;
  doc.Add(0, Guid(1));
  doc.Add(0, Guid(1));
  const fs::path folder = SaveProjectFolder(doc, "groups-cut");
  std::string bytes = ReadFile(folder / "Group_0.dat");
  ASSERT_EQ(bytes.size(), 44u);
  bytes.resize(30);
  WriteFile(folder / "Group_0.dat", bytes);
  TLoadedProject project;
  const TOpenProblem p = LoadProjectFolder(folder, false, kCodePage, project);
  EXPECT_EQ(p.Fault, TOpenFault::BadRecordFile) << p.Detail;
}

}  // namespace
}  // namespace veltra::test
