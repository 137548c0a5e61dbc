/*
 * Codes the two header records through their field tables and converts date-times to and from day
 * counts. The fixed-size spans and arrays make a wrong buffer length a compile error.
 */
#include "shared/uProjectHeader.h"

#include <QDateTime>

#include <cmath>

namespace veltra {

namespace {

const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86'400'000.0;

}  // namespace

TProjectHeader DecodeProjectHeader(std::span<const uint8_t, TProjectHeader::kSize> bytes) {
  return rec::DecodeRecord<TProjectHeader>(bytes);
}

std::array<uint8_t, TProjectHeader::kSize> EncodeProjectHeader(const TProjectHeader& header) {
  return rec::EncodeRecord(header);
}

TContentsHeader DecodeContentsHeader(std::span<const uint8_t, TContentsHeader::kSize> bytes) {
  return rec::DecodeRecord<TContentsHeader>(bytes);
}

std::array<uint8_t, TContentsHeader::kSize> EncodeContentsHeader(const TContentsHeader& header) {
  return rec::EncodeRecord(header);
}

double DateTimeToRecord(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  const double days = static_cast<double>(kDayZero.daysTo(local.date()));
  // 18:00 local time on 1900-01-01 is 2 days and 64,800,000 ms, stored as 2.75.
  return days + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime RecordToDateTime(double value) {
  if (!std::isfinite(value)) return {};
  const double days = std::floor(value);
  // Days beyond any calendar Qt keeps would overflow the conversion.
  if (std::fabs(days) > 3'000'000) return {};
  // Counting from the floor keeps the time of day from going negative: -1.25 is day -2 plus 0.75,
  // so 18:00 on 1899-12-28. A fraction rounding up to a full day rolls over to the next midnight.
  const auto ms = static_cast<int>(std::llround((value - days) * kMsPerDay));
  const QDate date = kDayZero.addDays(static_cast<qint64>(days));
  return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

}  // namespace veltra
