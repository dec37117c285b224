// The extraction file the file data is decoded into.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/path.h"
#include "engine/extraction_win.h"
#include "lib/file_object_win.h"
#include "lib/registry_key_win.h"

namespace mv {
namespace {

// The system's list of operations pending until restart, as one text ("" when there is none).
std::u16string PendingOperations() {
  const RegistryKey key = RegistryKey::Open(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                            KEY_QUERY_VALUE);
  DWORD size = 0;
  std::u16string text;
  if (key && RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    text.resize(size / 2);
    RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                     &size);
  }
  return text;
}

// The extraction file is shared with nobody: another process cannot open it for writing, nor at all,
// while the run holds it. Closed, it is gone, and so is its entry among the operations pending until
// restart.
TEST(ExtractionFile, NobodyElseCanOpenIt) {
  std::u16string path;
  {
    FileObject extraction;
    OpenExtractionFile(extraction);
    path = extraction.path();
    ASSERT_FALSE(path.empty());
    for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ}, DWORD{DELETE}}) {
      HANDLE other = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_EQ(other, INVALID_HANDLE_VALUE) << access;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << access;
      if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    EXPECT_NE(PendingOperations().find(FileNameOf(path)), std::u16string::npos) << "registered while it exists";
    CloseExtractionFile(extraction);
  }
  EXPECT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(PendingOperations().find(FileNameOf(path)), std::u16string::npos);
}

}  // namespace
}  // namespace mv
