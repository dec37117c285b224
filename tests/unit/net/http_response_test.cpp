/*
 * Tests HttpReplyReader, an incremental parser that is fed a reply in any pieces and told by
 * Finish when the connection ends. Each reply is fed whole and split into small pieces so that
 * boundaries fall inside status lines, headers and chunk lines; the result must not depend on the
 * split. Replies framed by a length or by chunks are done before Finish, replies read to the close
 * need it, and malformed or endless replies must fail with an error, a flag telling whether the
 * head was complete, and no more input than kMaxReplyHead and kMaxReplyLine allow.
 */
#include "lib/net/http_response.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

using State = HttpReplyReader::State;

// The reader's outcome after one run; `location` is the Location header's value with surrounding
// spaces trimmed.
struct Read {
  State state;
  int status;
  std::string body;
  std::string location;
};

// Feeds `reply` in pieces of `piece` bytes (0: whole), then ends the connection when `finish`.
Read ReadReply(const std::string& reply, std::size_t piece, bool finish = true, bool head_only = false) {
  HttpReplyReader reader(head_only);
  // A piece longer than the reply makes the loop feed it in one call; an empty reply is never fed
  // at all.
  if (piece == 0) piece = reply.size() + 1;
  for (std::size_t at = 0; at < reply.size(); at += piece) reader.Feed(std::string_view(reply).substr(at, piece));
  if (finish && !reader.done()) reader.Finish();
  return {reader.state(), reader.status(), reader.body(), reader.location()};
}

TEST(HttpReply, RepliesAreReadWhateverPiecesTheyArriveIn) {
  struct Case {
    // Chunk extensions and trailers are skipped, chunked counts in a coding list in any case, 204
    // and 304 have no body whatever their length, interim 100 replies are passed over, bytes after
    // the end are ignored, and a repeated equal length is accepted.
    const char* name;
    std::string reply;
    int status;
    std::string body;
    bool needs_end;  // complete only once the connection ends
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n\r\nhello", 200, "hello", false},
      {"no reason", "HTTP/1.0 403\r\n\r\nno", 403, "no", true},
      {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", 200, "ok", false},
      {"to the end", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nall of it", 200, "all of it", true},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5;ext=1\r\npedia\r\nE\r\n in\r\n\r\nchunks."
                  "\r\n0\r\nTrailer: t\r\n\r\n",
       200, "Wikipedia in\r\n\r\nchunks.", false},
      {"chunked, upper hex", "HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n", 200,
       "0123456789", false},
      {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", 204, "", false},
      {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\n", 304, "", false},
      {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", 201, "", false},
      {"bytes after the end", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxJUNK", 200, "x", false},
      {"equal lengths twice", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\ny", 200, "y", false},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      // Without Finish, a reply framed by a length or by chunks must already be done and one read
      // to the close must not.
      const Read unfinished = ReadReply(c.reply, piece, false);
      EXPECT_EQ(unfinished.state == State::kDone, !c.needs_end);
      const Read r = ReadReply(c.reply, piece);
      EXPECT_EQ(r.state, State::kDone);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.body, c.body);
    }
  }
}

TEST(HttpReply, ARedirectsLocationAndAHeadReply) {
  // The Location value has two leading spaces and one trailing; only the value itself is kept.
  const Read r = ReadReply("HTTP/1.1 302 Found\r\nLocation:  /next?x=1 \r\nContent-Length: 3\r\n\r\nabc", 0);
  EXPECT_EQ(r.state, State::kDone);
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.location, "/next?x=1");
  // A reply to HEAD has no body, whatever its length says.
  const Read head = ReadReply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", 0, false, true);
  EXPECT_EQ(head.state, State::kDone);
}

TEST(HttpReply, RepliesThatBreakTheRulesAreRefused) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  // Errors in the status line or headers leave head_complete false; errors in the body's framing
  // come after the head and leave it true. Two different Content-Length values fail where equal
  // ones passed above.
  struct Case {
    const char* name;
    std::string reply;
    bool head_complete;  // the status and headers were read before the failure
  } cases[] = {
      {"empty", "", false},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false},
      {"no digits", "HTTP/1.1 OK\r\n\r\n", false},
      {"two digits", "HTTP/1.1 20 OK\r\n\r\n", false},
      {"four digits", "HTTP/1.1 2000 OK\r\n\r\n", false},
      {"status below 100", "HTTP/1.1 099 Low\r\n\r\n", false},
      {"bad version", "HTTP/x.1 200 OK\r\n\r\n", false},
      {"no version dot", "HTTP/11 200 OK\r\n\r\n", false},
      {"header without colon", ok + "Broken\r\n\r\n", false},
      {"header without name", ok + ": x\r\n\r\n", false},
      {"space in a name", ok + "Bad Name: x\r\n\r\n", false},
      {"folded header", ok + "X: a\r\n b\r\n\r\n", false},
      {"length not a number", ok + "Content-Length: 12a\r\n\r\n", false},
      {"negative length", ok + "Content-Length: -1\r\n\r\n", false},
      {"huge length", ok + "Content-Length: 1234567890123456789\r\n\r\n", false},
      {"two lengths", ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nx", false},
      {"body cut short", ok + "Content-Length: 10\r\n\r\nshort", true},
      {"chunk size not hex", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", true},
      {"chunk size empty", ok + "Transfer-Encoding: chunked\r\n\r\n\r\n", true},
      {"chunk size too large", ok + "Transfer-Encoding: chunked\r\n\r\n1000000000000000\r\n", true},
      {"chunk longer than its size", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", true},
      {"chunks cut short", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nab", true},
      {"no last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n", true},
      {"headers never end", ok + "X: 1\r\n", false},
      {"status line only", "HTTP/1.1 200 OK", false},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      HttpReplyReader reader;
      if (piece == 0) piece = c.reply.size() + 1;
      for (std::size_t at = 0; at < c.reply.size(); at += piece) reader.Feed(std::string_view(c.reply).substr(at, piece));
      // Finish is called every time, since cut replies only fail once the connection ends.
      reader.Finish();
      EXPECT_EQ(reader.state(), State::kFailed);
      EXPECT_FALSE(reader.error().empty());
      EXPECT_EQ(reader.head_complete(), c.head_complete);
      // A status is only ever one the reply really gave.
      EXPECT_TRUE(reader.status() == 0 || reader.status() >= 100) << reader.status();
    }
  }
}

TEST(HttpReply, EndlessRepliesStopAtTheirBounds) {
  struct Case {
    const char* name;
    std::string start, repeated;
  } cases[] = {
      {"one endless line", "HTTP/1.1 200 OK\r\nX: ", "a"},
      {"endless headers", "HTTP/1.1 200 OK\r\n", "X: 1\r\n"},
      {"endless interim replies", "", "HTTP/1.1 100 Continue\r\n\r\n"},
      {"endless trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n", "T: 1\r\n"},
      {"endless chunk size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReplyReader reader;
    reader.Feed(c.start);
    std::size_t fed = 0;
    // Feeding stops at the first failure or after four times kMaxReplyHead, so a reader that never
    // fails cannot keep the test looping.
    while (!reader.failed() && fed < 4 * kMaxReplyHead) {
      reader.Feed(c.repeated);
      fed += c.repeated.size();
    }
    EXPECT_TRUE(reader.failed()) << "still reading after " << fed << " bytes";
    // The failure must come within the head bound, one line bound and the repeat that crossed
    // them.
    EXPECT_LE(fed, kMaxReplyHead + kMaxReplyLine + c.repeated.size());
  }
  // A long body is counted but only its start is kept.
  HttpReplyReader reader;
  reader.Feed("HTTP/1.1 200 OK\r\n\r\n");
  const std::string block(10000, 'b');
  // 100 blocks of 10000 bytes make 1000000 body bytes, read to the close since no length is given.
  for (int i = 0; i < 100; ++i) reader.Feed(block);
  EXPECT_EQ(reader.Finish(), State::kDone);
  // The kept body stops at kMaxKeptBody while body_size counts every byte received.
  EXPECT_EQ(reader.body().size(), kMaxKeptBody);
  EXPECT_EQ(reader.body_size(), 1000000u);
}

}  // namespace
}  // namespace mv
