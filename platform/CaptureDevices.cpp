// Sound inputs come from a short libpulse session (server info for the
// default source, then the source list); without a server, from the kernel's
// ALSA card lists. Cameras are the /dev/video* nodes that can capture, asked
// through the V4L2 ioctls for their name, formats, frame sizes and inputs.
#include "platform/CaptureDevices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace veltra::platform {

namespace {

std::u16string FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
}

// The result is a view into the caller's text, so it lasts only as long as that text. A trailing
// carriage return goes too, since getline strips only the newline.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// A file that cannot be opened gives an empty string, which the ALSA parser turns into an empty
// device list. Reading goes block by block to the end because files under /proc report no useful
// size in advance.
std::string ReadSmallFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text;
  std::array<char, 4096> block{};
  // The last, partly filled block makes read fail while gcount still tells how many bytes arrived;
  // without the second test the tail of the file, or the whole of a file under 4096 bytes, would
  // be lost.
  while (in.read(block.data(), block.size()) || in.gcount() > 0) {
    text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    // Bounds the memory used: reading stops once more than 1 MiB has been collected.
    if (text.size() > (1 << 20)) break;
  }
  return text;
}

// ---------------------------------------------------------------- PulseAudio

struct PulseSource {
  std::string Name;
  std::string Description;
};

// One short connection: the default source and the sources that are not
// monitors; empty when no server answers in time.
class PulseSourceQuery {
 public:
  // Drives the main loop on the calling thread, so the callbacks run inside this call and need no
  // locking. Nothing means that no complete answer came; an empty list means that the server
  // answered and has no real inputs. The collected sources are moved out, so an object serves one
  // run.
  std::optional<std::vector<PulseSource>> Run() {
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole session: connecting, the server info and the source list share
    // these two seconds, so the caller is held up for about that long at worst, not for two
    // seconds per step.
    deadline_ = Clock::now() + std::chrono::milliseconds(2000);
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return std::nullopt;
    loop_ = loop;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Veltra");
    std::optional<std::vector<PulseSource>> result;
    // NOAUTOSPAWN keeps libpulse from starting a server just to be asked; the connection fails
    // instead and AudioDevices falls back to the ALSA lists.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
      context_ = context;
      // Requests are valid only on a ready context, and the chain stops at the first failure. Both
      // answers must be in before the sort below, which compares each source with the default's
      // name.
      if (WaitReady() && Wait(pa_context_get_server_info(context, &ServerInfo, this)) &&
          Wait(pa_context_get_source_info_list(context, &SourceInfo, this))) {
        // The default input first: the board's first device is the one the
        // user chose in the desktop's sound settings.
        std::stable_partition(sources_.begin(), sources_.end(),
                              [&](const PulseSource& s) { return s.Name == defaultSource_; });
        result = std::move(sources_);
      }
      pa_context_disconnect(context);
    }
    // The context uses the loop's API, so its reference is dropped before the loop is freed.
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return result;
  }

 private:
  // Runs from pa_mainloop_dispatch within Iterate. The name is copied because the info structure
  // belongs to libpulse and is valid only during the callback.
  static void ServerInfo(pa_context*, const pa_server_info* info, void* self) {
    if (info && info->default_source_name)
      static_cast<PulseSourceQuery*>(self)->defaultSource_ = info->default_source_name;
  }
  // Called once per source and then a last time with a nonzero eol, positive at the end of the
  // list and negative on an error; that last call carries no source.
  static void SourceInfo(pa_context*, const pa_source_info* info, int eol, void* self) {
    if (eol != 0 || !info || !info->name) return;
    // A monitor source records what a sink plays; a real input has no such sink and holds
    // PA_INVALID_INDEX here.
    if (info->monitor_of_sink != PA_INVALID_INDEX) return;
    // The description is what the user will read; when it is missing or empty the source's name
    // stands in, so that an entry always has a text to show.
    static_cast<PulseSourceQuery*>(self)->sources_.push_back(
        {info->name, info->description && *info->description ? info->description : info->name});
  }

  // One prepare, poll and dispatch round, sleeping no longer than the time left. The remainder is
  // at most 2,000,000 microseconds, which fits the int that prepare takes. A round that merely
  // times out may still return true; the next call then finds no time left and ends the wait.
  bool Iterate() {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }
  // The state is looked at before each round, so a context that has failed or been terminated ends
  // the wait at once instead of using up the deadline.
  bool WaitReady() {
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state) || !Iterate()) return false;
    }
  }
  // Takes over the caller's reference to the operation and drops it on each path. A null
  // operation, which libpulse returns when a request could not be made, counts as a failure.
  bool Wait(pa_operation* op) {
    if (!op) return false;
    bool done = true;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || !Iterate()) {
        // After the cancel the callback is not called again for this request, so a late answer
        // cannot add to the results.
        pa_operation_cancel(op);
        done = false;
        break;
      }
    }
    // An operation also stops running when it is cancelled, for instance by a lost connection;
    // only DONE means that the answer is complete.
    if (done) done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  std::string defaultSource_;
  std::vector<PulseSource> sources_;
};

// The ALSA lists are read only when the query gave no result. A server that answers with no inputs
// yields an empty list, not the cards behind its back.
std::vector<TCaptureDevice> AudioDevices() {
  std::vector<TCaptureDevice> devices;
  if (auto sources = PulseSourceQuery().Run()) {
    for (const auto& source : *sources) {
      TCaptureDevice device;
      device.Kind = TCaptureDeviceKind::Audio;
      device.FriendlyName = FromUtf8(source.Description);
      device.InputFormat = "pulse";
      // The URL holds the source's name, which identifies it to the server; the description is
      // only for display.
      device.Url = source.Name;
      devices.push_back(std::move(device));
    }
    return devices;
  }
  // No sound server: the cards themselves.
  return ParseAlsaCaptureDevices(ReadSmallFile("/proc/asound/pcm"), ReadSmallFile("/proc/asound/cards"));
}

// ---------------------------------------------------------------- V4L2

class FileDescriptor {
 public:
  // Owns the descriptor and closes it when it goes out of scope. A negative value from a failed
  // open is accepted, so callers test Get() afterwards.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// A signal can interrupt an ioctl before it has done its work; such a call is repeated, and other
// errors go back to the caller.
int Xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ::ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

// The driver's name fields have a fixed size, and strnlen keeps the read inside the field even
// when no terminating zero is found.
std::string CString(const unsigned char* text, std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(text);
  return std::string(begin, strnlen(begin, size));
}

// Frame sizes of one pixel format: every discrete size, or the smallest and
// largest of a range.
std::vector<std::pair<int, int>> FrameSizes(int fd, std::uint32_t pixelFormat) {
  std::vector<std::pair<int, int>> sizes;
  // The driver ends the enumeration by refusing an index; the bound stops the loop if a driver
  // never does.
  for (std::uint32_t index = 0; index < 256; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = pixelFormat;
    if (Xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      sizes.emplace_back(size.discrete.width, size.discrete.height);
    } else {
      // A stepwise or continuous range is described whole by its first entry, so there is nothing
      // further to ask for.
      sizes.emplace_back(size.stepwise.min_width, size.stepwise.min_height);
      sizes.emplace_back(size.stepwise.max_width, size.stepwise.max_height);
      break;
    }
  }
  return sizes;
}

// Returns nothing for a node that cannot be opened or queried or does not capture, so one unusable
// node does not affect the others in the list.
std::optional<TCaptureDevice> DescribeCamera(const std::filesystem::path& node) {
  const FileDescriptor fd(::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return std::nullopt;
  v4l2_capability caps{};
  if (Xioctl(fd.Get(), VIDIOC_QUERYCAP, &caps) < 0) return std::nullopt;
  // The capabilities field covers the whole device, device_caps only the node that was opened. A
  // camera with a picture node and a metadata node may report capture in the first field on both,
  // so the node's own field is preferred when the driver fills it.
  const std::uint32_t nodeCaps =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  // Metadata and output nodes of the same camera are no capture devices.
  if (!(nodeCaps & V4L2_CAP_VIDEO_CAPTURE)) return std::nullopt;

  TCaptureDevice device;
  device.Kind = TCaptureDeviceKind::Video;
  device.FriendlyName = FromUtf8(CString(caps.card, sizeof caps.card));
  if (device.FriendlyName.empty()) device.FriendlyName = FromUtf8(node.filename().string());
  device.InputFormat = "v4l2";
  device.Url = node.string();

  for (std::uint32_t index = 0; index < 256; ++index) {
    v4l2_fmtdesc format{};
    format.index = index;
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(fd.Get(), VIDIOC_ENUM_FMT, &format) < 0) break;
    // A format for which the driver lists no frame sizes adds no entry to Formats.
    for (const auto& [w, h] : FrameSizes(fd.Get(), format.pixelformat))
      device.Formats.push_back(FormatText(format.pixelformat, w, h));
  }

  for (std::uint32_t index = 0; index < 64; ++index) {
    v4l2_input input{};
    input.index = index;
    if (Xioctl(fd.Get(), VIDIOC_ENUMINPUT, &input) < 0) break;
    // One name is added per index from 0 up, even an empty one, so a position in Inputs is also
    // the driver's input number. RouteVideoInput relies on this.
    device.Inputs.push_back(FromUtf8(CString(input.name, sizeof input.name)));
  }
  int current = -1;
  if (!device.Inputs.empty() && Xioctl(fd.Get(), VIDIOC_G_INPUT, &current) == 0)
    device.CurrentInput = current;
  return device;
}

std::vector<TCaptureDevice> VideoDevices() {
  std::vector<std::pair<int, std::filesystem::path>> nodes;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) != 0) continue;
    int number = 0;
    const auto [end, err] = std::from_chars(name.data() + 5, name.data() + name.size(), number);
    // The rest of the name must be a number to its end: "video0" passes, while "video" and
    // "video0x" do not.
    if (err != std::errc() || end != name.data() + name.size()) continue;
    nodes.emplace_back(number, entry.path());
  }
  // The pairs sort by number first, so video2 comes before video10, which sorting by name would
  // reverse.
  std::sort(nodes.begin(), nodes.end());
  std::vector<TCaptureDevice> devices;
  for (const auto& [number, node] : nodes)
    if (auto device = DescribeCamera(node)) devices.push_back(std::move(*device));
  return devices;
}

// ---------------------------------------------------------------- synthetic

TCaptureDevice TestMicrophone() {
  TCaptureDevice device;
  device.Kind = TCaptureDeviceKind::Audio;
  device.FriendlyName = std::u16string(kTestMicrophoneName);
  device.InputFormat = "lavfi";
  device.Url = "sine";
  return device;
}

// Offers formats but no Inputs, so there is nothing to route: RouteVideoInput returns false for
// it.
TCaptureDevice TestCamera() {
  TCaptureDevice device;
  device.Kind = TCaptureDeviceKind::Video;
  device.FriendlyName = std::u16string(kTestCameraName);
  device.InputFormat = "lavfi";
  device.Url = "testsrc";
  constexpr std::uint32_t kRgb24 = V4L2_PIX_FMT_RGB24;
  for (const auto& [w, h] : {std::pair{160, 120}, std::pair{320, 240}, std::pair{640, 480}})
    device.Formats.push_back(FormatText(kRgb24, w, h));
  return device;
}

// Packs the first character into the lowest byte, as V4L2 does: 'Y','U','Y','V' gives 0x56595559.
// The casts to unsigned char keep a character above 127 from spreading its sign over the higher
// bytes.
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

struct SubtypeName {
  std::uint32_t FourCC;
  std::u16string_view Name;
};

// Camera pixel formats and the subtype names the format lists show for them.
constexpr std::array kSubtypeNames{
    SubtypeName{FourCC('Y', 'U', 'Y', 'V'), u"YUY2"},   SubtypeName{FourCC('Y', 'U', 'Y', '2'), u"YUY2"},
    SubtypeName{FourCC('Y', 'V', 'Y', 'U'), u"YVYU"},   SubtypeName{FourCC('U', 'Y', 'V', 'Y'), u"UYVY"},
    SubtypeName{FourCC('Y', 'U', '1', '2'), u"IYUV"},   SubtypeName{FourCC('I', 'Y', 'U', 'V'), u"IYUV"},
    SubtypeName{FourCC('Y', 'V', '1', '2'), u"YV12"},   SubtypeName{FourCC('Y', 'V', 'U', '9'), u"YVU9"},
    SubtypeName{FourCC('4', '1', '1', 'P'), u"Y411"},   SubtypeName{FourCC('Y', '4', '1', 'P'), u"Y41P"},
    SubtypeName{FourCC('M', 'J', 'P', 'G'), u"MJPG"},   SubtypeName{FourCC('J', 'P', 'E', 'G'), u"MJPG"},
    SubtypeName{FourCC('d', 'v', 's', 'd'), u"dvsd_"},  SubtypeName{FourCC('R', 'G', 'B', '3'), u"RGB24"},
    SubtypeName{FourCC('B', 'G', 'R', '3'), u"RGB24"},  SubtypeName{FourCC('R', 'G', 'B', 'P'), u"RGB565"},
    SubtypeName{FourCC('R', 'G', 'B', 'O'), u"RGB555"}, SubtypeName{FourCC('R', 'G', 'B', '4'), u"RGB32"},
    SubtypeName{FourCC('B', 'G', 'R', '4'), u"RGB32"},  SubtypeName{FourCC('X', 'R', '2', '4'), u"RGB32"},
    SubtypeName{FourCC('X', 'B', '2', '4'), u"RGB32"},  SubtypeName{FourCC('A', 'R', '2', '4'), u"ARGB32"},
    SubtypeName{FourCC('R', 'G', 'B', '1'), u"RGB8"},   SubtypeName{FourCC('M', 'P', '4', '2'), u"MS-MPEG4"},
    SubtypeName{FourCC('D', 'I', 'V', 'X'), u"DIVX"},
};

}  // namespace

// Any non-empty value switches the test devices on, "0" included.
bool TestDevicesEnabled() {
  const char* value = std::getenv("VELTRA_TEST_DEVICES");
  return value && *value;
}

std::vector<TCaptureDevice> ListCaptureDevices(TCaptureDeviceKind kind) {
  std::vector<TCaptureDevice> devices = kind == TCaptureDeviceKind::Audio ? AudioDevices() : VideoDevices();
  // The test device goes last, so real devices keep their places and the first one found stays
  // first.
  if (TestDevicesEnabled())
    devices.push_back(kind == TCaptureDeviceKind::Audio ? TestMicrophone() : TestCamera());
  return devices;
}

// Names come in the order of ListCaptureDevices, but each call asks the system anew, so an index
// into one list fits another only while the devices stay the same.
std::vector<std::u16string> ListCaptureDeviceNames(TCaptureDeviceKind kind) {
  std::vector<std::u16string> names;
  for (auto& device : ListCaptureDevices(kind)) names.push_back(std::move(device.FriendlyName));
  return names;
}

bool RouteVideoInput(const TCaptureDevice& device, int input) {
  // The input is checked against the list taken when the device was described, before the node is
  // opened.
  if (device.InputFormat != "v4l2" || input < 0 || input >= static_cast<int>(device.Inputs.size()))
    return false;
  const FileDescriptor fd(::open(device.Url.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  int index = input;
  return Xioctl(fd.Get(), VIDIOC_S_INPUT, &index) == 0;
}

// Codes that differ only in spelling share a name, such as YU12 and IYUV. The text for an unknown
// code ends in a space, so FormatText puts two spaces before the width.
std::u16string MediaSubtypeName(std::uint32_t fourcc) {
  for (const auto& entry : kSubtypeNames)
    if (entry.FourCC == fourcc) return std::u16string(entry.Name);
  return u"UnKnown ";
}

// For example, YUYV at 640 by 480 gives "YUY2 640 X 480".
std::u16string FormatText(std::uint32_t fourcc, int width, int height) {
  return MediaSubtypeName(fourcc) + u" " + QString::number(width).toStdU16String() + u" X " +
         QString::number(height).toStdU16String();
}

// Works on the texts alone, without touching the system. The cards are collected first because the
// device lines carry only a card number, which is looked up among them.
std::vector<TCaptureDevice> ParseAlsaCaptureDevices(std::string_view pcmText, std::string_view cardsText) {
  // Card lines: " 0 [PCH            ]: HDA-Intel - HDA Intel PCH".
  std::vector<std::pair<int, std::string>> cards;
  std::istringstream cardLines{std::string(cardsText)};
  for (std::string line; std::getline(cardLines, line);) {
    // from_chars skips no white space, and card numbers are padded on the left.
    const std::string_view text = Trim(line);
    int number = -1;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (err != std::errc() || end == text.data()) continue;
    const std::string_view rest(end, text.data() + text.size() - end);
    const auto dash = rest.find(" - ");
    // The second line of each card's entry has no number in front and is dropped above; one that
    // happens to begin with a digit is dropped here unless it also has both marks.
    if (rest.find("]:") == std::string_view::npos || dash == std::string_view::npos) continue;
    // In the sample line the hyphen in "HDA-Intel" has no spaces round it, so the first " - " is
    // the separator and the name is "HDA Intel PCH".
    cards.emplace_back(number, std::string(Trim(rest.substr(dash + 3))));
  }

  // Device lines: "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1".
  std::vector<TCaptureDevice> devices;
  std::istringstream pcmLines{std::string(pcmText)};
  for (std::string line; std::getline(pcmLines, line);) {
    const std::string_view text = Trim(line);
    int card = -1, pcm = -1;
    const char* p = text.data();
    const char* const last = text.data() + text.size();
    auto r1 = std::from_chars(p, last, card);
    if (r1.ec != std::errc() || r1.ptr == last || *r1.ptr != '-') continue;
    // Parsing resumes after the dash; starting on it would read the device number as negative.
    // "00-00:" gives card 0 and device 0.
    auto r2 = std::from_chars(r1.ptr + 1, last, pcm);
    if (r2.ec != std::errc() || r2.ptr == last || *r2.ptr != ':') continue;

    std::vector<std::string_view> fields;
    std::string_view rest(r2.ptr + 1, static_cast<std::size_t>(last - r2.ptr - 1));
    for (;;) {
      const auto colon = rest.find(" : ");
      // On the last field colon is npos and substr takes all that is left. The sample line gives
      // four fields: "ALC892 Analog" twice, "playback 1" and "capture 1".
      fields.push_back(Trim(rest.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 3);
    }
    // Only the start is compared, since the number of capture streams follows the word. A
    // playback-only device has no such field and is left out.
    const bool capture = std::any_of(fields.begin(), fields.end(),
                                     [](std::string_view f) { return f.rfind("capture", 0) == 0; });
    if (!capture || fields.empty()) continue;

    // Stands when the card list has no line for this number, so the device can still be offered.
    std::string cardName = "Card " + std::to_string(card);
    for (const auto& [number, name] : cards)
      if (number == card) cardName = name;
    TCaptureDevice device;
    device.Kind = TCaptureDeviceKind::Audio;
    // The sample lines together give "HDA Intel PCH: ALC892 Analog".
    device.FriendlyName = FromUtf8(cardName + ": " + std::string(fields.front()));
    device.InputFormat = "alsa";
    // ALSA's plughw converts sample format, rate and channels where the hardware lacks what is
    // asked for; plain hw would refuse. The sample line gives "plughw:0,0".
    device.Url = "plughw:" + std::to_string(card) + "," + std::to_string(pcm);
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace veltra::platform
