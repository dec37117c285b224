// The extraction file the file data is decoded into.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/extraction_win.h"
#include "lib/file_object_win.h"

namespace mv {
namespace {

// The extraction file is shared with nobody: another process cannot open it for writing, nor at all,
// while the run holds it, and it is gone once the run lets it go.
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
  }
  EXPECT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace mv
