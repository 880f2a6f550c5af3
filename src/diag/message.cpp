// Composition of message records and trace lines, and the calls of the gate and the printer.
#include "diag/message.hpp"

#include <cstring>

#include "diag/render.hpp"

namespace vorax::diag {

char* LineWriter::field(int width) {
  if (width < 0 || at_ + width > capacity_) {
    at_ = capacity_;
    return nullptr;
  }
  char* out = line_ + at_;
  at_ += width;
  return out;
}

LineWriter& LineWriter::text(std::string_view s) {
  const int room = capacity_ - at_;
  const int n = static_cast<int>(s.size()) < room ? static_cast<int>(s.size()) : room;
  std::memcpy(line_ + at_, s.data(), static_cast<std::size_t>(n));
  at_ += n;
  return *this;
}

LineWriter& LineWriter::quoted(const host::ComponentId& id) {
  const char quote = host::quoteCharacter();
  text(std::string_view(&quote, 1));
  text(std::string_view(id.c, 8));
  return text(std::string_view(&quote, 1));
}

LineWriter& LineWriter::integer(int width, std::int64_t value) {
  if (char* out = field(width)) renderInteger(out, width, value);
  return *this;
}

LineWriter& LineWriter::fixed(int width, int decimals, double value) {
  if (char* out = field(width)) renderFixed(out, width, decimals, value);
  return *this;
}

LineWriter& LineWriter::general(int width, int digits, double value) {
  if (char* out = field(width)) renderGeneral(out, width, digits, value);
  return *this;
}

LineWriter Message::record(std::int64_t r) const {
  // A layout never names a record beyond its own count; clamp so a slip cannot reach past the
  // message's records, let alone past the buffer.
  if (r < 1) r = 1;
  if (r > records_) r = records_;
  if (r > kBufferRecords) r = kBufferRecords;
  char* line = HOST_MSGBUF + (r - 1) * kRecordLength;
  std::memset(line, ' ', kRecordLength);
  return LineWriter(line, kRecordLength, kLeadIn);
}

bool admitted(const Warning& w, const GateValues& values) {
  if (w.pretest == Pretest::SuppressionSwitch && host::warningsSuppressed()) return false;
  const std::int64_t answer =
      HOST_MSGCHECK(w.name.text, &w.messageClass, &w.messageNumber, &values.level, &values.setting,
                    &values.p6, &values.p7, &values.p8);
  return w.acceptance == Acceptance::Positive ? answer > 0 : answer != 0;
}

void print(const Warning& w) { HOST_MSGPRINT(&w.records); }

}  // namespace vorax::diag
