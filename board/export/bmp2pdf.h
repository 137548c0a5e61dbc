// bmp2pdf: TImageToPDF writes a picture as a PDF file of one page that
// measures one point per pixel and shows the picture over all of it, its
// pixels stored uncompressed as 8-bit red, green and blue. The note export
// makes one such file per page and joins them.
#pragma once

#include <string>
#include <vector>

class QImage;

namespace veltra {

class TImageToPDF {
 public:
  // Borrows the list: the caller keeps it alive while the object lives.
  TImageToPDF(const std::vector<std::u16string>& List, std::u16string FileName);

  // Writes OutputFile (created or replaced) from the first picture of the
  // list. False, with the reason, when the list is empty, the picture
  // cannot be read or the file cannot be written; the file is then unchanged.
  [[nodiscard]] bool CreatePDF(std::string* Error = nullptr) const;

  const std::vector<std::u16string>& BmpList;
  std::u16string OutputFile;
};

// The bytes of the one-page file for the picture.
[[nodiscard]] std::string ImageToPdfBytes(const QImage& Image);

}  // namespace veltra
