// cmdline: a stand-in for a product's program that documents are opened with. It writes its whole
// command line, as Windows gave it, in UTF-8 to "commandline.txt" beside itself and exits 0 (1 when
// the file cannot be written), so that a test sees what the shell started it with.
#include <windows.h>

#include <string>

int wmain() {
  wchar_t self[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return 1;
  std::wstring path(self, length);
  path.resize(path.rfind(L'\\') + 1);
  path += L"commandline.txt";
  const wchar_t* line = GetCommandLineW();
  const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), size, nullptr, nullptr);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const bool ok = WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) && written == utf8.size();
  CloseHandle(file);
  return ok ? 0 : 1;
}
