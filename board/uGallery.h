// TfrmGallery: the clip-art gallery. A tree of picture folders (the built-in
// "Clipart" folder next to the program first, then the user's own roots from
// UserGalleryList), the pictures of the chosen folder as thumbnails, and a
// double click that places the picture on the board's current page.
// TfrmAddGallery is the small dialog that names a new user root.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltra {

class TfrmCanvas;

// What a tree node stands for.
struct TNodeData {
  std::u16string Name;
  std::filesystem::path Folder;
};

class TfrmAddGallery : public QDialog {
 public:
  explicit TfrmAddGallery(QWidget* owner = nullptr);
  // OK only with a name (without "|", which separates the stored fields)
  // and an existing directory; otherwise the dialog says why and stays.
  void btn2Click();
  void btn1Click();
  // The on-screen keyboard: shown when the pointer enters an edit (unless it
  // runs already) or from its button, closed with the dialog.
  void edt1MouseEnter();
  void SpeedButton3Click();

  QLabel* lbl1;
  QLabel* lbl2;
  QLineEdit* edt1;  // the folder's name in the tree
  QLineEdit* edt2;  // its directory
  QPushButton* btn1;
  QPushButton* btn2;
  QPushButton* btn3;
  QPushButton* SpeedButton3;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;
};

class TfrmGallery : public QDialog {
 public:
  explicit TfrmGallery(TfrmCanvas& Board);

  // Builds the tree once per run and chooses the built-in folder, whose
  // pictures are then listed.
  void UpdateList();
  // Adds P's subfolders under the node, depth first, by name. Symbolic
  // links are not followed and the walk stops kMaxFolderDepth levels below
  // a root, so that a loop of folders cannot hold the board.
  void AddSubFolders(QTreeWidgetItem* node, const std::filesystem::path& P, int Depth = 0);
  // The thumbnails of the folder's BMP, PNG, GIF and JPG pictures.
  void LoadFolderImages(const std::filesystem::path& F);
  [[nodiscard]] static TNodeData NodeData(const QTreeWidgetItem* node);

  void tv1Change();
  void lv1Click();
  // Places the picture on the page, centred, or where this window leaves it
  // in sight: beside the window, or with the window moved aside.
  void lv1DblClick();
  void btnBGClick();
  void btnAddClick();
  void btnDelClick();

  static constexpr int kMaxFolderDepth = 16;
  static constexpr int kThumbSize = 100;

  QTabWidget* pgc1;
  QWidget* ts1;
  QTreeWidget* tv1;
  QLabel* pnl1;
  QLabel* Image1;
  QPushButton* btnAdd;
  QPushButton* btnDel;
  QPushButton* btnBG;
  QPushButton* btnClose;
  QListWidget* lv1;

  std::filesystem::path CurrDir;
  bool bBuild = false;
  // The picture file of the list's current item (empty when none).
  [[nodiscard]] std::filesystem::path CurrentItemFile() const;

  // Called with the add dialog before it runs; a test fills its fields here.
  std::function<void(TfrmAddGallery&)> PrepareAddDialog;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ChooseStartFolder();
  // The part of the page on the screen, in the page's coordinates.
  [[nodiscard]] QRect PageInView() const;
  QTreeWidgetItem* AddRoot(const std::u16string& Name, const std::filesystem::path& Folder);
  [[nodiscard]] std::filesystem::path ItemFile(const QListWidgetItem* item) const;
  // The pixels a picture may have to be shown or placed.
  [[nodiscard]] std::int64_t PictureBudget() const;
  TfrmCanvas& Board;
  bool FFolderJustRead = false;
};

}  // namespace veltra
