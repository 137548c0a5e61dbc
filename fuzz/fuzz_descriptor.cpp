// Fuzzes the web-launch descriptor: either form from any bytes. A
// descriptor that is accepted names http or https addresses and a plain
// file name, so that joining the name to the temporary folder stays in it;
// whatever the file name holds, its checked conversion to a path never
// throws and agrees with the descriptor's verdict.
#include <cstdint>
#include <filesystem>
#include <span>

#include <QString>
#include <QUrl>

#include "FuzzSupport.h"
#include "platform/HttpClient.h"
#include "player/uWebLaunch.h"
#include "shared/uOutsideName.h"

using veltra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto r = veltra::player::ReadDescriptor(std::span(data, size), 1252);
  const veltra::TOutsideName name = veltra::PlainNameFromOutside(r.Fields.FileName);
  Check(name.Ok() == veltra::player::IsPlainFileName(r.Fields.FileName));
  if (r.FieldsRead) (void)veltra::PathFromOutside(r.Fields.MediaURL);
  if (r.Problem == veltra::player::TDescriptorProblem::None) {
    Check(r.FieldsRead);
    Check(name.Ok());
    const std::filesystem::path base("/tmp/folder");
    const auto joined = (base / name.Path).lexically_normal();
    Check(joined.parent_path() == base);
    for (const auto& address : {r.Fields.MediaURL, r.Fields.ContentsURL})
      Check(veltra::platform::IsHttpAddress(QUrl(QString::fromStdU16String(address), QUrl::TolerantMode)));
  }
  if (r.Problem == veltra::player::TDescriptorProblem::Used) Check(!r.FieldsRead);
  return 0;
}
