// The built-in client's reader of a server's reply, fed the bytes as they arrive: the status line,
// the headers, and the body framed by "Transfer-Encoding: chunked", by "Content-Length" or by the
// end of the connection. The reply is untrusted: every line and every size is bounded, nothing is
// read beyond what was fed, and a reply that breaks HTTP's rules is refused, never guessed at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mv {

// Bounds on what a reply may hold before the body.
inline constexpr std::size_t kMaxReplyLine = 8192;        // one status or header line
inline constexpr std::size_t kMaxReplyHead = 64 * 1024;   // the status line and all headers
inline constexpr std::size_t kMaxReplyHeaders = 100;      // header lines (also the trailer's)
// The body is counted, not kept, beyond this many bytes.
inline constexpr std::size_t kMaxKeptBody = 64 * 1024;

class HttpReplyReader {
 public:
  enum class State { kStatusLine, kHeaders, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailer, kDone, kFailed };

  // `head_only`: a reply to "HEAD" (and any 1xx, 204 or 304 reply) has no body whatever its headers say.
  explicit HttpReplyReader(bool head_only = false) : head_only_(head_only) {}

  // Takes the next bytes of the reply; returns the state after them. Bytes after the end of a
  // complete reply are ignored; nothing is taken once the reader has failed.
  State Feed(std::span<const std::uint8_t> bytes);
  State Feed(std::string_view text) {
    return Feed(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // The connection has ended. A body framed by the connection is complete now; anything else that
  // is not complete fails.
  State Finish();

  State state() const { return state_; }
  bool failed() const { return state_ == State::kFailed; }
  bool done() const { return state_ == State::kDone; }
  // Once the headers are complete (the state is past kHeaders and not kFailed because of them).
  bool head_complete() const { return head_complete_; }
  // Why the reader failed, in a few words (for the log of the fuzz target and the tests).
  const std::string& error() const { return error_; }

  // The status code of the status line (100-999), 0 before it is read.
  int status() const { return status_; }
  const std::string& location() const { return location_; }
  const std::string& content_type() const { return content_type_; }
  bool chunked() const { return chunked_; }
  std::optional<std::uint64_t> content_length() const { return content_length_; }
  // The first kMaxKeptBody bytes of the body and its whole size.
  const std::string& body() const { return body_; }
  std::uint64_t body_size() const { return body_size_; }

 private:
  State Fail(std::string why);
  // Takes bytes into the current line; true when the line is complete (without its line end).
  bool TakeLine(const std::uint8_t*& p, const std::uint8_t* end);
  void StatusLine();
  void HeaderLine();
  void HeadComplete();
  void ChunkSizeLine();
  void TrailerLine();
  void TakeBody(const std::uint8_t* p, std::size_t n);

  bool head_only_;
  State state_ = State::kStatusLine;
  std::string line_;
  bool line_cr_ = false;  // the line's last byte so far was "\r"
  std::size_t head_size_ = 0;
  std::size_t header_count_ = 0;
  bool head_complete_ = false;
  std::string error_;

  int status_ = 0;
  std::string location_;
  std::string content_type_;
  bool chunked_ = false;
  std::optional<std::uint64_t> content_length_;
  std::uint64_t remaining_ = 0;  // of the chunk or of the Content-Length body
  std::string body_;
  std::uint64_t body_size_ = 0;
};

}  // namespace mv
