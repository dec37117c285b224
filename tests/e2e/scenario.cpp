/*
 * Helpers shared by the end-to-end tests: they read and write whole files, map host paths onto
 * Wine's Z: drive, make repeatable pseudo-random bytes and build the small two-file project most
 * tests start from. Build turns a project into an installer on disk, taking the runtime executable
 * as its base. The registry helpers drive Wine's `reg`: Reg reports failures with the command and
 * its output, QueryValue parses `reg query` output into a type and data, and ExportKey reads back
 * an exported key as UTF-8.
 */
#include "scenario.h"

#include <fstream>
#include <iterator>

#include "base/text.h"

namespace mve2e {

mv::Bytes ReadAll(const fs::path& path) {
  // If the file cannot be opened, the stream buffer reads as already at its end, so the result is
  // empty bytes rather than an error.
  std::ifstream in(path, std::ios::binary);
  return mv::Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const fs::path& path) {
  const mv::Bytes bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Each search resumes past the whole match, so matches never overlap: "aaaa" holds "aa" twice.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

void WriteAll(const fs::path& path, const mv::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string WindowsPath(const fs::path& path) {
  std::u16string out = u"Z:";
  // Each byte is widened as it stands, so only ASCII paths convert faithfully; "/tmp/x" becomes
  // "Z:\tmp\x".
  for (char c : fs::absolute(path).string()) out += c == '/' ? u'\\' : static_cast<char16_t>(c);
  return out;
}

std::string WindowsPathUtf8(const fs::path& path) {
  std::string out = "Z:";
  for (char c : fs::absolute(path).string()) out += c == '/' ? '\\' : c;
  return out;
}

std::string SessionValue(const std::string& name) {
  const mv::Bytes bytes = ReadAll(SourceDir() / "build" / "wine" / "session.env");
  const std::string text(bytes.begin(), bytes.end());
  const std::string key = "export " + name + "=";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  // When the line has no newline, find gives npos and the huge count makes substr stop at the
  // text's end.
  std::string value = text.substr(at + key.size(), text.find('\n', at) - at - key.size());
  // A quoted value loses its first and last characters, so "\"a b\"" gives "a b".
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

mv::Bytes Noise(std::size_t size, std::uint32_t seed) {
  mv::Bytes noise(size);
  // A linear congruential step; the cast keeps bits 16 to 23 of each new state, so one seed always
  // yields the same bytes.
  for (auto& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  return noise;
}

mvpack::Project SmallProject(const fs::path& folder) {
  fs::create_directories(folder / "files");
  WriteAll(folder / "files" / "readme.txt", mv::Bytes(5000, 'a'));
  // Enough incompressible bytes that a block after the section outgrows the section's padding.
  WriteAll(folder / "files" / "data.bin", Noise(10000, 12345));

  mvpack::Project p;
  p.settings.ProductFlags = mv::kFlagCompressedChunks;
  p.settings.DisplayName = u"E2E Product";
  p.settings.Publisher = u"Marevault Tests";
  p.settings.DefaultInstallDir = WindowsPath(folder / "installed");
  // Each scenario registers under its own Uninstall key, so that one never finds another's
  // installation as an earlier one.
  p.settings.UninstallKeyName = u"MvE2E " + mv::Utf8ToUtf16(folder.filename().string());
  p.chunk_size = 4096;  // several chunks
  p.encoder.preset = 1;
  for (const char* name : {"readme.txt", "data.bin"}) {
    mvpack::ProjectFile f;
    f.source = folder / "files" / name;
    f.record.name = name;
    f.record.destination_kind = 0;  // the installation folder
    p.files.push_back(f);
  }
  return p;
}

Built Build(const mvpack::Project& project, const fs::path& path) {
  Built b{path, mvpack::BuildInstaller(project, ReadAll(RuntimeExe()))};
  WriteAll(path, b.installer.file);
  return b;
}

::testing::AssertionResult Reg(const std::vector<std::string>& args) {
  // Returning an AssertionResult lets callers write ASSERT_TRUE(Reg(...)) and see the full
  // command, its status and its output on failure.
  const ToolResult r = RunTool("reg", args, 60);
  if (r.status == 0) return ::testing::AssertionSuccess();
  std::string command = "reg";
  for (const std::string& a : args) command += " " + a;
  return ::testing::AssertionFailure() << command << " ended with " << r.status << ": " << r.output;
}

std::optional<RegValue> QueryValue(const std::string& key, const std::string& name, const std::string& view) {
  std::vector<std::string> args = {"query", key};
  // An empty name asks for the key's default value, which `reg` lists as "(Default)".
  if (name.empty()) {
    args.push_back("/ve");
  } else {
    args.insert(args.end(), {"/v", name});
  }
  args.push_back(view);
  ToolResult r = RunTool("reg", args, 60);
  // In full parallel runs Wine's reg.exe now and then reports failure for a value that is there
  // (twice in two runs, on different values); a second asking tells that apart from a missing value.
  if (r.status != 0) r = RunTool("reg", args, 60);
  if (r.status != 0) return std::nullopt;
  // Each value is a line "    <name>    <type>    <data>".
  const std::string shown = name.empty() ? "(Default)" : name;
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    std::string line = r.output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string head = "    " + shown + "    ";
    // Only a line starting with four spaces, the name and four more spaces counts; "    Text
    // REG_SZ    Z:\p\bin" gives type "REG_SZ" and data "Z:\p\bin".
    if (line.size() < head.size() || line.compare(0, head.size(), head) != 0) continue;
    const std::string rest = line.substr(head.size());
    const std::size_t gap = rest.find("    ");
    // A value with no data shows only its type, so the data comes back empty.
    if (gap == std::string::npos) return RegValue{rest, ""};
    return RegValue{rest.substr(0, gap), rest.substr(gap + 4)};
  }
  return std::nullopt;
}

std::string ExportKey(const std::string& key, const std::string& view, const fs::path& file) {
  // Removing the old file first keeps a failed export from leaving an earlier key's text to be
  // read back.
  fs::remove(file);
  if (!Reg({"export", key, mv::Utf16ToUtf8(WindowsPath(file)), view, "/y"})) return {};
  const mv::Bytes bytes = ReadAll(file);
  std::u16string text;
  // Starting at byte 2 skips the byte order mark of the UTF-16LE export; an odd last byte is
  // dropped.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(mv::LoadLe16(&bytes[i]));
  return mv::Utf16ToUtf8(text);
}

}  // namespace mve2e
