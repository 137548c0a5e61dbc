// Fuzzes the web-launch descriptor: either form from any bytes. A
// descriptor that is accepted names http or https addresses and a plain
// file name, so that joining the name to the temporary folder stays in it.
#include <cstdint>
#include <filesystem>
#include <span>

#include <QString>
#include <QUrl>

#include "FuzzSupport.h"
#include "platform/HttpClient.h"
#include "player/uWebLaunch.h"

using veltra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto r = veltra::player::ReadDescriptor(std::span(data, size), 1252);
  if (r.Problem == veltra::player::TDescriptorProblem::None) {
    Check(r.FieldsRead);
    Check(veltra::player::IsPlainFileName(r.Fields.FileName));
    const std::filesystem::path base("/tmp/folder");
    const auto joined = (base / std::filesystem::path(r.Fields.FileName)).lexically_normal();
    Check(joined.parent_path() == base);
    for (const auto& address : {r.Fields.MediaURL, r.Fields.ContentsURL})
      Check(veltra::platform::IsHttpAddress(QUrl(QString::fromStdU16String(address), QUrl::TolerantMode)));
  }
  if (r.Problem == veltra::player::TDescriptorProblem::Used) Check(!r.FieldsRead);
  return 0;
}
