// Fuzzes the reading of the contents server's packets: any 515 bytes decode
// to a command, a value and a text of at most 255 units; a text the board
// could send encodes back to the same bytes; a subject splits into parts
// that join back to the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "board/upload/uSendFile.h"

using veltra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veltra::TUploadBytes bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  const veltra::TUploadPacket p = veltra::DecodeUploadPacket(bytes);
  Check(p.Text.size() <= veltra::kUploadTextUnits);
  Check(p.Text.find(u'\0') == std::u16string::npos);
  if (p.Text.size() <= veltra::kUploadMaxTextUnits) {
    const auto again = veltra::EncodeUploadPacket(p.Command, p.Value, p.Text);
    Check(again.has_value());
    const veltra::TUploadPacket back = veltra::DecodeUploadPacket(*again);
    Check(back.Command == p.Command && back.Value == p.Value && back.Text == p.Text);
  } else {
    Check(!veltra::EncodeUploadPacket(p.Command, p.Value, p.Text));
  }
  if (const auto s = veltra::SplitSubject(p.Text)) Check(s->first + u";" + s->second == p.Text);
  return 0;
}
