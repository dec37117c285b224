/*
 * Runs the recorder script under python3 and builds the base address from the first line it
 * prints; base() stays empty when that line is missing or lacks "port ".
 */
#include "web_recorder.h"

#include <gtest/gtest.h>

#include "scenario.h"

namespace mve2e {

WebRecorder::WebRecorder(const fs::path& dir)
    : record_(dir / "requests.jsonl"),
      server_({"python3", (SourceDir() / "tests" / "e2e" / "http_recorder.py").string(), record_.string()}, true) {
  if (!server_.WaitForOutput("\n", 30) || server_.output().rfind("port ", 0) != 0) {
    ADD_FAILURE() << "the web recorder did not start: " << server_.output();
    return;
  }
  // A first line "port 8123\n" yields the text from character 5 up to the newline, "8123".
  base_ = "http://127.0.0.1:" + server_.output().substr(5, server_.output().find('\n') - 5);
}

std::string WebRecorder::Requests() const { return Text(record_); }

}  // namespace mve2e
