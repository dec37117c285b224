// The network client's readers of what a server or an author gives it. The first byte chooses the
// size of the pieces a reply arrives in; the rest is the reply. Read whole and in pieces, it must
// give the same result, within the reader's bounds. The same bytes as a web address: one that parses
// has a host and a path, and its parts written out again parse back the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lib/net/http_response.h"
#include "lib/net/url.h"

using namespace mv;

namespace {

struct Result {
  HttpReplyReader::State state;
  int status;
  bool head_complete;
  std::string location, body;
  std::uint64_t body_size;
  bool operator==(const Result&) const = default;
};

Result ReadInPieces(std::string_view reply, std::size_t piece) {
  HttpReplyReader reader;
  for (std::size_t at = 0; at < reply.size(); at += piece) reader.Feed(reply.substr(at, piece));
  reader.Finish();
  MV_FUZZ_CHECK(reader.failed() == !reader.error().empty());
  MV_FUZZ_CHECK(reader.status() == 0 || (reader.status() >= 100 && reader.status() <= 999));
  MV_FUZZ_CHECK(reader.body().size() <= kMaxKeptBody && reader.body().size() <= reader.body_size());
  MV_FUZZ_CHECK(reader.body_size() <= reply.size());
  MV_FUZZ_CHECK(!reader.done() || reader.head_complete());
  return {reader.state(), reader.status(), reader.head_complete(), reader.location(), reader.body(), reader.body_size()};
}

void CheckUrl(std::string_view text) {
  const std::optional<Url> url = ParseUrl(text);
  if (!url) return;
  MV_FUZZ_CHECK(!url->host.empty() && !url->path.empty() && url->path.front() == '/' && url->port != 0);
  MV_FUZZ_CHECK(url->path.find('#') == std::string::npos);
  const std::string again = std::string(url->secure ? "https://" : "http://") + url->HostHeader() + url->path;
  MV_FUZZ_CHECK(ParseUrl(again) == url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
  const Result whole = ReadInPieces(reply, reply.size() + 1);
  MV_FUZZ_CHECK(ReadInPieces(reply, piece) == whole);
  CheckUrl(reply);
  return 0;
}
