// A web server on the loopback interface for the scenarios that make web requests
// (tests/e2e/http_recorder.py): it records every request it gets, and its paths choose the replies.
#pragma once

#include <string>

#include "harness.h"

namespace mve2e {

class WebRecorder {
 public:
  // Starts the server in `dir`, recording to dir/requests.jsonl; fails the test when it does not start.
  explicit WebRecorder(const fs::path& dir);
  // "http://127.0.0.1:<port>"; a path "/status/NNN" answers NNN, "/hang" never answers.
  const std::string& base() const { return base_; }
  // The requests so far, one JSON object per line: "line", "headers", "body".
  std::string Requests() const;

 private:
  fs::path record_;
  Process server_;
  std::string base_;
};

}  // namespace mve2e
