// trywrite: stands for another program of the same user that tries to change a file the runtime has
// just written and is about to hand to another program. It watches a folder (the temporary folder
// with "-temp") for new files named "VQT*.<extension>" and, for each of the first N that appear (one
// unless a count follows the seconds), tries to open it for writing and for deletion (which a rename
// needs), sharing everything. Prints "file <name>", then one line per try: "write refused <error>" or
// "write opened", and likewise for "delete"; then "gone" once those files are no longer there, or
// "still there" when the seconds given are over. Ends with 0 once it has tried, 1 when fewer files
// appeared in time.
//
//   trywrite FOLDER|-temp EXTENSION SECONDS [COUNT]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

namespace {

std::set<std::wstring> Names(const std::wstring& pattern) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.insert(found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

void Try(const std::wstring& path, DWORD access, const char* what) {
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("%s refused %lu\n", what, GetLastError());
  } else {
    std::printf("%s opened\n", what);
    CloseHandle(file);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) return 2;
  std::wstring folder = argv[1];
  if (folder == L"-temp") {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) return 2;
    folder.assign(buffer, n);
  }
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  const std::wstring pattern = folder + L"VQT*." + argv[2];
  const std::size_t wanted = argc == 5 ? std::wcstoul(argv[4], nullptr, 10) : 1;
  const std::set<std::wstring> before = Names(pattern);
  std::puts("watching");
  std::fflush(stdout);
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) * 1000;
  const auto time_left = [&] { return static_cast<LONG>(deadline - GetTickCount()) > 0; };
  std::set<std::wstring> tried;
  while (tried.size() < wanted) {
    if (!time_left()) return 1;
    for (const std::wstring& name : Names(pattern)) {
      if (before.count(name) || tried.count(name) || tried.size() == wanted) continue;
      tried.insert(name);
      std::printf("file %ls\n", name.c_str());
      Try(folder + name, GENERIC_WRITE, "write");
      Try(folder + name, DELETE, "delete");
      std::fflush(stdout);
    }
    Sleep(5);
  }
  // Then it waits for the files to go, as their owner said they would.
  for (const std::wstring& name : tried) {
    while (GetFileAttributesW((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (!time_left()) {
        std::puts("still there");
        return 0;
      }
      Sleep(50);
    }
  }
  std::puts("gone");
  return 0;
}
