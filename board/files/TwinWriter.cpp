/*
 * Builds the XML text of a twin in memory and writes it out in one go. The text is the finished
 * pieces in done_ followed by out_, to which new text is appended. Callers give root attributes
 * first, then children as BeginChild, attributes and EndChild, and end with Save or Finish;
 * Master, Detail and FreePen write a whole child. The root's start tag stays open until the first
 * child, which lets Close tell an empty root from one with content. For large families
 * RunInParallel runs several writers without a root, whose texts are appended in order.
 */
#include "board/files/TwinWriter.h"

#include <atomic>
#include <cstring>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <cmath>
#include <span>
#include <string>
#include <thread>

#include "board/files/DocumentFiles.h"
#include "shared/RecordCodec.h"
#include "shared/RecordStorage.h"

namespace veltra {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Stands before a child, not after it, so texts made by separate writers can be joined without a
// separator.
constexpr std::string_view kIndent = "\n    ";

// An attribute value as XML writers escape it: markup characters as
// entities, and line ends and tabs as character references so that they
// survive the reading of the attribute.
void AppendEscaped(std::string& out, std::string_view utf8) {
  // Going byte by byte is enough, since in UTF-8 the bytes of a multi-byte character are never
  // equal to an ASCII one.
  for (const char c : utf8) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out += c;
    }
  }
}

// The significant digits of the value written out to `precision` + 1
// digits, without sign, point and exponent.
std::string Digits(double v, int precision, char* buffer, std::size_t size) {
  // Scientific form puts one digit before the point, hence precision + 1 digits: 0.25 with
  // precision 3 is written "2.500e-01" and gives "2500".
  const auto r = std::to_chars(buffer, buffer + size, std::fabs(v), std::chars_format::scientific, precision);
  std::string digits;
  for (const char* c = buffer; c < r.ptr && *c != 'e'; ++c)
    if (*c != '.') digits += *c;
  return digits;
}

// Whether the exact value of v ends with a 5 right after its 15th
// significant digit.
bool IsTieAt15Digits(double v) {
  char probe[64];
  // A cheap test on 17 digits sorts out nearly all values before the long expansion.
  // 1000000000000005 passes, with '5' as its 16th digit and '0' as its 17th. A value just beside a
  // tie can round to the same digits, so the exact expansion decides.
  const std::string near = Digits(v, 16, probe, sizeof probe);
  if (near.size() < 17 || near[15] != '5' || near[16] != '0') return false;
  // Every binary fraction has a finite decimal expansion of at most 767
  // significant digits: written out to there it is exact.
  static thread_local std::vector<char> exact(1024);
  // The 768 digits, the point and the exponent fit into the 1024 bytes.
  const std::string all = Digits(v, 767, exact.data(), exact.size());
  return all.size() > 16 && all[15] == '5' && all.find_first_not_of('0', 16) == std::string::npos;
}

void AppendEscaped(std::string& out, const QString& text) { AppendEscaped(out, text.toUtf8().toStdString()); }

}  // namespace

namespace detail {
void RunInParallel(std::size_t parts, const std::function<void(std::size_t)>& part,
                   const std::function<void()>& tick) {
  if (parts == 0) {
    if (tick) tick();
    return;
  }
  // The number of cores may be reported as 0 when it is unknown; one worker is then used.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min<std::size_t>(parts, cores);
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t running = 0;
  auto work = [&] {
    // Workers draw part numbers from a shared counter, so a slow part does not hold up the others.
    // Parts run at the same time and finish in no fixed order, so each must write to a place of
    // its own.
    for (std::size_t p = next.fetch_add(1); p < parts; p = next.fetch_add(1)) {
      try {
        part(p);
      } catch (...) {
        // An exception leaving a thread would end the program, so it is kept for the caller. The
        // remaining parts still run.
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  // Without tick the calling thread is one of the workers; with it, that thread just waits. Three
  // parts on eight cores take two helper threads or three.
  const std::size_t helpers = tick ? workers : workers - 1;
  running = helpers;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i)
    threads.emplace_back([&] {
      work();
      // The count changes under the mutex, so the waiting thread cannot miss the last notification
      // between its test and its wait.
      std::lock_guard lock(mutex);
      --running;
      finished.notify_all();
    });
  if (tick) {
    std::unique_lock lock(mutex);
    while (running > 0) {
      finished.wait_for(lock, std::chrono::milliseconds(40));
      // The lock is released during tick so that helpers can report their end meanwhile. tick must
      // not throw: the threads would not have been joined yet.
      lock.unlock();
      tick();
      lock.lock();
    }
  } else {
    work();
  }
  // The threads use local variables of this function by reference, so they must have ended before
  // it returns or throws.
  for (auto& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}
}  // namespace detail

TTwinWriter::TTwinWriter(const QString& root, const QString& child)
    : root_(root.toUtf8().toStdString()), child_(child.toUtf8().toStdString()) {
  if (root_.empty()) {
    // Children only: no document around them.
    rootOpen_ = false;
    hasChildren_ = true;
    return;
  }
  out_ += kDeclaration;
  out_ += '<';
  out_ += root_;
}

void TTwinWriter::CloseStartTag() {
  if (rootOpen_) {
    out_ += '>';
    rootOpen_ = false;
  }
}

void TTwinWriter::Name(const char* name) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
}

void TTwinWriter::Integer(long long v) {
  // Room enough for the longest value, a sign and 19 digits.
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out_.append(buffer, r.ptr);
}

void TTwinWriter::Float(double v) {
  // The text of QString::number(v, 'g', 15), which the twins have always
  // used, is printf's "%.15g" apart from the spelling of the specials and
  // of a negative zero, which it writes as plain 0.
  if (v == 0) {
    out_ += '0';
    return;
  }
  if (std::isnan(v)) {
    out_ += "nan";
    return;
  }
  if (std::isinf(v)) {
    out_ += v < 0 ? "-inf" : "inf";
    return;
  }
  // Where the value lies exactly halfway between two texts of 15 digits,
  // QString::number takes the one further from zero, printf the even one:
  // the next value outwards gives the same text as QString::number.
  if (IsTieAt15Digits(v)) v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  char buffer[40];
  // For the tie 1000000000000005 the step outwards gives 1.00000000000001e+15, where the even
  // choice would be 1e+15.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
  out_.append(buffer, r.ptr);
}

// Appends at the end of the buffer without a check, so it must be called before the first child,
// while the start tag is open.
void TTwinWriter::RootAttribute(const QString& name, const QString& value) {
  out_ += ' ';
  out_ += name.toUtf8().toStdString();
  out_ += "=\"";
  AppendEscaped(out_, value);
  out_ += '"';
}

void TTwinWriter::BeginChild() {
  CloseStartTag();
  hasChildren_ = true;
  out_ += kIndent;
  out_ += '<';
  out_ += child_;
  childOpen_ = true;
}

void TTwinWriter::Attr(const char* name, const QString& value) {
  Name(name);
  AppendEscaped(out_, value);
  out_ += '"';
}

void TTwinWriter::AttrText(const char* name, std::u16string_view value) {
  Attr(name, QString::fromUtf16(value.data(), static_cast<qsizetype>(value.size())));
}

void TTwinWriter::AttrInt(const char* name, long long value) {
  Name(name);
  Integer(value);
  out_ += '"';
}

void TTwinWriter::AttrFloat(const char* name, double value) {
  Name(name);
  Float(value);
  out_ += '"';
}

void TTwinWriter::AttrBool(const char* name, bool value) {
  Name(name);
  out_ += value ? "True" : "False";
  out_ += '"';
}

void TTwinWriter::EndChild() {
  out_ += "/>";
  childOpen_ = false;
}

void TTwinWriter::AppendChildren(std::string_view children) {
  // An empty text leaves the start tag open, so a root without children is still written in its
  // self-closed form.
  if (children.empty()) return;
  CloseStartTag();
  hasChildren_ = true;
  out_ += children;
}

void TTwinWriter::AppendChildren(std::vector<std::string>&& runs) {
  for (std::string& run : runs) {
    if (run.empty()) continue;
    CloseStartTag();
    hasChildren_ = true;
    // Text written so far moves to done_ ahead of the run, which keeps the order. The clear is
    // needed because a moved-from string has no specified content.
    if (!out_.empty()) done_.push_back(std::move(out_));
    out_.clear();
    done_.push_back(std::move(run));
  }
  runs.clear();
}

void TTwinWriter::Close() {
  // Makes a second call harmless, so Save may follow Finish without closing the root twice.
  if (finished_ || root_.empty()) return;
  finished_ = true;
  if (rootOpen_) {
    out_ += "/>\n";
    rootOpen_ = false;
  } else {
    out_ += "\n</";
    out_ += root_;
    out_ += ">\n";
  }
}

void TTwinWriter::Join() {
  if (done_.empty()) return;
  std::size_t total = out_.size();
  for (const std::string& part : done_) total += part.size();
  std::string all;
  all.reserve(total);
  for (std::string& part : done_) {
    all += part;
    // Swapping with an empty string frees the memory at once, so the pieces do not all stay
    // allocated beside the joined copy; clear would keep the capacity.
    std::string().swap(part);
  }
  all += out_;
  done_.clear();
  out_ = std::move(all);
}

const std::string& TTwinWriter::Finish() {
  Close();
  Join();
  return out_;
}

void TTwinWriter::Save(const std::filesystem::path& file) {
  Close();
  // The pieces are handed over as views and not joined. The views hold as long as done_ and out_
  // are not changed.
  std::vector<std::string_view> parts(done_.begin(), done_.end());
  parts.emplace_back(out_);
  WriteWholeFile(file, parts);
}

std::string TwinChildrenText(TTwinWriter& writer) {
  // The text is moved out, so the writer has nothing dependable left in its buffer and should not
  // be used further.
  writer.Join();
  return std::move(writer.out_);
}

// One point becomes two attributes: osP at 3, -4 is written as osP.X="3" osP.Y="-4".
void TTwinWriter::Point(const char* name, const TMyPoint& p) {
  out_ += ' ';
  out_ += name;
  out_ += ".X=\"";
  Integer(p.X);
  out_ += "\" ";
  out_ += name;
  out_ += ".Y=\"";
  Integer(p.Y);
  out_ += '"';
}

void TTwinWriter::Rect(const char* name, const TMyRect& r) {
  const auto part = [&](const char* field, long long v) {
    out_ += ' ';
    out_ += name;
    out_ += field;
    out_ += "=\"";
    Integer(v);
    out_ += '"';
  };
  part(".X", r.X);
  part(".Y", r.Y);
  part(".Width", r.Width);
  part(".Height", r.Height);
}

void TTwinWriter::Master(const TEMInfo& r, int codePage) {
  BeginChild();
  AttrInt("Kind", static_cast<long long>(r.Kind));
  AttrFloat("MediaPos", static_cast<double>(r.MediaPos));
  AttrInt("StrData", static_cast<long long>(r.StrData));
  AttrInt("EventID", static_cast<long long>(r.EventID));
  // The spelling of the attribute name goes into the file as it stands, so correcting it would
  // change the format.
  AttrFloat("SCale", static_cast<double>(r.Scale));
  AttrInt("VScroll", static_cast<long long>(r.VScroll));
  AttrInt("HScroll", static_cast<long long>(r.HScroll));
  // The decoded text is a temporary that lives until the end of this statement; AttrText has
  // copied it into the buffer by then.
  AttrText("NoteName", std::u16string_view(rec::TextFromShortString(r.NoteName, codePage)));
  AttrInt("TouchIndex", static_cast<long long>(r.TouchIndex));
  EndChild();
}

void TTwinWriter::Detail(const TEDInfo& r) {
  BeginChild();
  AttrInt("EventID", static_cast<long long>(r.EventID));
  Point("osP", r.osP);
  Point("msP", r.msP);
  Rect("OriginRF", r.OriginRF);
  Rect("BoundRF", r.BoundRF);
  AttrInt("PenColor", static_cast<long long>(r.PenColor));
  AttrInt("PenWidth", static_cast<long long>(r.PenWidth));
  AttrFloat("Angle", static_cast<double>(r.Angle));
  AttrBool("Deleted", r.Deleted);
  AttrInt("Transparent", static_cast<long long>(r.Transparent));
  AttrInt("NoteWidth", static_cast<long long>(r.NoteWidth));
  AttrInt("NoteHeight", static_cast<long long>(r.NoteHeight));
  AttrBool("isTablet", r.isTablet);
  EndChild();
}

void TTwinWriter::FreePen(const TFreePenInfo& r) {
  BeginChild();
  AttrInt("EventID", static_cast<long long>(r.EventID));
  AttrFloat("MediaPos", static_cast<double>(r.MediaPos));
  AttrInt("MouseAction", static_cast<long long>(r.MouseAction));
  AttrFloat("Press", static_cast<double>(r.Press));
  Point("oP", r.oP);
  Point("mP", r.mP);
  EndChild();
}

}  // namespace veltra
