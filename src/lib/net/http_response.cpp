/*
 * Reads an HTTP reply as it arrives, in any split of bytes. Feed walks a state machine through
 * status line, headers, body or chunks, and trailer. Partial lines wait in line_ until the next
 * call. TakeLine enforces the line and head size limits, and each complete line goes to the
 * handler for the current state, which may move the state on. Body bytes go to TakeBody. Finish is
 * called when the connection ends, and completes a body that runs to that end. After Fail, Feed
 * stops and the state stays failed.
 */
#include "lib/net/http_response.h"

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace mv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A header name is an HTTP token: visible characters other than separators.
bool IsTokenCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  // Example: "Content-Type" passes; "Bad Name" fails on the space and "a/b" on the slash.
  return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

HttpReplyReader::State HttpReplyReader::Fail(std::string why) {
  // Only the first reason is kept, so later failures cannot hide the cause.
  if (state_ != State::kFailed) error_ = std::move(why);
  state_ = State::kFailed;
  return state_;
}

// True with a complete line in line_; false when the bytes run out, leaving the partial line for
// the next Feed, or after Fail.
bool HttpReplyReader::TakeLine(const std::uint8_t*& p, const std::uint8_t* end) {
  const bool head = state_ == State::kStatusLine || state_ == State::kHeaders || state_ == State::kTrailer;
  while (p < end) {
    const char c = static_cast<char>(*p++);
    // Head bytes, line breaks included, are counted across lines. HeadComplete does not reset the
    // count for an interim reply, so interim and final heads share the limit; only the trailer
    // starts afresh.
    if (head && ++head_size_ > kMaxReplyHead) {
      Fail("the reply's headers are too long");
      return false;
    }
    if (c == '\n') {
      // A bare line feed also ends a line; only one carriage return before it is removed.
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      return true;
    }
    if (line_.size() >= kMaxReplyLine) {
      Fail("a line of the reply is too long");
      return false;
    }
    line_ += c;
  }
  return false;
}

void HttpReplyReader::StatusLine() {
  // "HTTP/" major "." minor " " three digits, then the end or " " and the reason.
  const std::string_view line = line_;
  // Trace of "HTTP/1.1 200 OK": the digits and separators bring i from 5 to 9, "200" follows and
  // then a space, so the status is 200.
  std::size_t i = 5;
  if (line.substr(0, 5) != "HTTP/") return void(Fail("the reply does not start with an HTTP status line"));
  auto digits = [&] {
    const std::size_t start = i;
    while (i < line.size() && IsDigit(line[i]) && i - start < 3) ++i;
    return i > start;
  };
  if (!digits() || i >= line.size() || line[i++] != '.' || !digits() || i >= line.size() || line[i++] != ' ')
    return void(Fail("the status line's HTTP version is malformed"));
  if (i + 3 > line.size() || !IsDigit(line[i]) || !IsDigit(line[i + 1]) || !IsDigit(line[i + 2]) ||
      (i + 3 < line.size() && line[i + 3] != ' '))
    return void(Fail("the status line has no three-digit status"));
  // Any three digits from 100 upwards are taken, 999 included.
  const int status = (line[i] - '0') * 100 + (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
  if (status < 100) return void(Fail("the status is below 100"));
  status_ = status;
  state_ = State::kHeaders;
}

void HttpReplyReader::HeaderLine() {
  if (line_.empty()) return HeadComplete();
  if (++header_count_ > kMaxReplyHeaders) return void(Fail("the reply has too many headers"));
  const std::string_view line = line_;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return void(Fail("a header line has no name"));
  const std::string_view name = line.substr(0, colon);
  for (char c : name)
    if (!IsTokenCharacter(c)) return void(Fail("a header's name is malformed"));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (EqualsIgnoreAsciiCase(name, "Transfer-Encoding")) {
    // The last coding decides the framing: the client asked for no other coding than chunked.
    const std::size_t comma = value.rfind(',');
    // Example: "gzip, chunked" ends in "chunked" and is read as chunked; "chunked, gzip" is not.
    chunked_ = EqualsIgnoreAsciiCase(Trim(comma == std::string_view::npos ? value : value.substr(comma + 1)), "chunked");
  } else if (EqualsIgnoreAsciiCase(name, "Content-Length")) {
    // At most 18 digits keep the value below 10^18, so the 64-bit sum below cannot overflow.
    if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), IsDigit))
      return void(Fail("the Content-Length is not a number"));
    std::uint64_t length = 0;
    for (char c : value) length = length * 10 + static_cast<std::uint64_t>(c - '0');
    // A repeated Content-Length with the same value is accepted.
    if (content_length_ && *content_length_ != length) return void(Fail("two different Content-Length headers"));
    content_length_ = length;
  } else if (EqualsIgnoreAsciiCase(name, "Content-Type")) {
    content_type_ = std::string(value);
  } else if (EqualsIgnoreAsciiCase(name, "Location")) {
    location_ = std::string(value);
  }
}

void HttpReplyReader::HeadComplete() {
  if (status_ < 200) {
    // An interim reply ("100 Continue"): the final one follows, within the same bounds.
    status_ = 0;
    location_.clear();
    content_type_.clear();
    chunked_ = false;
    content_length_.reset();
    header_count_ = 0;
    state_ = State::kStatusLine;
    return;
  }
  head_complete_ = true;
  // A reply to a head-only request, a 204 and a 304 carry no body, whatever their headers say;
  // chunked framing wins over a Content-Length.
  if (head_only_ || status_ == 204 || status_ == 304) {
    state_ = State::kDone;
  } else if (chunked_) {
    state_ = State::kChunkSize;
  } else if (content_length_) {
    remaining_ = *content_length_;
    state_ = remaining_ == 0 ? State::kDone : State::kBody;
  } else {
    state_ = State::kBody;  // to the end of the connection
  }
}

void HttpReplyReader::ChunkSizeLine() {
  const std::string_view line = line_;
  std::uint64_t size = 0;
  std::size_t i = 0;
  for (; i < line.size() && HexValue(line[i]) >= 0; ++i) {
    // The check fires on a sixteenth digit, so at most 15 digits are read and the size stays below
    // 16^15 = 2^60.
    if (i == 15) return void(Fail("a chunk size is too large"));
    size = size * 16 + static_cast<std::uint64_t>(HexValue(line[i]));
  }
  if (i == 0) return void(Fail("a chunk size is not a hexadecimal number"));
  const std::string_view rest = Trim(line.substr(i));
  // A chunk extension after ";" is ignored: "1a;x=y" gives 26 bytes.
  if (!rest.empty() && rest.front() != ';') return void(Fail("a chunk size is followed by something else"));
  if (size == 0) {
    // The trailer gets its own counts of lines and bytes.
    header_count_ = 0;
    head_size_ = 0;
    state_ = State::kTrailer;
  } else {
    remaining_ = size;
    state_ = State::kChunkData;
  }
}

void HttpReplyReader::TrailerLine() {
  if (line_.empty()) {
    state_ = State::kDone;
    return;
  }
  if (++header_count_ > kMaxReplyHeaders) return void(Fail("the reply has too many trailer lines"));
  // Beyond needing a name, trailer lines are read and thrown away.
  const std::size_t colon = line_.find(':');
  if (colon == std::string::npos || colon == 0) return void(Fail("a trailer line has no name"));
}

void HttpReplyReader::TakeBody(const std::uint8_t* p, std::size_t n) {
  // At most kMaxKeptBody bytes are kept, while body_size_ counts every byte received.
  const std::size_t keep = std::min<std::size_t>(n, kMaxKeptBody - body_.size());
  body_.append(reinterpret_cast<const char*>(p), keep);
  body_size_ += n;
}

HttpReplyReader::State HttpReplyReader::Feed(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  while (p < end && state_ != State::kDone && state_ != State::kFailed) {
    switch (state_) {
      case State::kBody: {
        const bool to_the_end = !content_length_;
        const auto available = static_cast<std::uint64_t>(end - p);
        // With a Content-Length, only the remaining bytes are taken; anything after them is left
        // unread, because kDone stops the loop.
        const auto n = static_cast<std::size_t>(to_the_end ? available : std::min(remaining_, available));
        TakeBody(p, n);
        p += n;
        if (!to_the_end && (remaining_ -= n) == 0) state_ = State::kDone;
        break;
      }
      case State::kChunkData: {
        const auto n = static_cast<std::size_t>(std::min(remaining_, static_cast<std::uint64_t>(end - p)));
        TakeBody(p, n);
        p += n;
        if ((remaining_ -= n) == 0) state_ = State::kChunkEnd;
        break;
      }
      default: {
        if (!TakeLine(p, end)) break;
        switch (state_) {
          case State::kStatusLine: StatusLine(); break;
          case State::kHeaders: HeaderLine(); break;
          case State::kChunkSize: ChunkSizeLine(); break;
          case State::kChunkEnd:
            // After a chunk's data, the very next line must be empty.
            if (!line_.empty()) Fail("a chunk is longer than its size");
            else state_ = State::kChunkSize;
            break;
          case State::kTrailer: TrailerLine(); break;
          default: break;
        }
        // Cleared only once a complete line has been handled, never while a line is still partial.
        line_.clear();
        break;
      }
    }
  }
  return state_;
}

HttpReplyReader::State HttpReplyReader::Finish() {
  // A body that runs to the connection's end is complete now; any other unfinished state fails,
  // and a finished reply stays finished.
  if (state_ == State::kBody && !content_length_) state_ = State::kDone;
  if (state_ != State::kDone) Fail("the connection ended before the reply was complete");
  return state_;
}

}  // namespace mv
