// Opening a folder to everyone, read back from the folder's own access list under Wine.
#include "lib/file_security_win.h"

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <cstdint>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "lib/special_folders_win.h"
#include "lib/wide_win.h"

namespace mv {
namespace {

// acl points into descriptor, so it is valid only while this object lives. On failure error holds
// the code and acl stays null.
struct Dacl {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL acl = nullptr;
  DWORD error = 0;
  explicit Dacl(const std::u16string& path) {
    std::wstring name(W(path));
    error = GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                  nullptr, &descriptor);
  }
  ~Dacl() {
    if (descriptor) LocalFree(descriptor);
  }
};


// A leftover empty folder of the same name is removed first, so creation starts fresh. A failed
// creation is recorded without stopping the test. GetTempPathW's result ends in a backslash, so
// name is appended directly.
std::u16string NewFolder(const char16_t* name) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  std::u16string folder = U(std::wstring(temp)) + name;
  RemoveDirectoryW(W(folder));
  EXPECT_TRUE(CreateDirectoryW(W(folder), nullptr));
  return folder;
}

// count says how many subauthorities are used. a and b fill the first two and the rest are zero,
// so Everyone is (world authority, 1, SECURITY_WORLD_RID).
struct Sid {
  PSID sid = nullptr;
  Sid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD a, DWORD b = 0) {
    AllocateAndInitializeSid(&authority, count, a, b, 0, 0, 0, 0, 0, 0, &sid);
  }
  ~Sid() { FreeSid(sid); }
};

// A comparable summary of one ACE. world records whether its SID equals the SID passed to Entries.
struct Entry {
  BYTE type = 0;
  BYTE flags = 0;
  DWORD mask = 0;
  bool world = false;
  bool operator==(const Entry&) const = default;
};

// Walks the list in order and skips entries it cannot read. A null list gives an empty vector.
std::vector<Entry> Entries(PACL acl, PSID world) {
  std::vector<Entry> entries;
  for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(acl, i, &ace)) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);  // same layout as the denied kind
    entries.push_back({allowed->Header.AceType, allowed->Header.AceFlags, allowed->Mask,
                       EqualSid(const_cast<DWORD*>(&allowed->SidStart), world) != FALSE});
  }
  return entries;
}

// Both inherit flags together pass an entry down to subfolders and to files.
constexpr BYTE kInheritDown = CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE;

TEST(FolderSecurity, LoosenedListDropsDenialsAndGrantsEveryoneModifyWithoutPermissionRights) {
  Sid world(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID);
  Sid admins(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
  // 1024 bytes leaves room for five entries with these two small SIDs.
  std::vector<std::uint8_t> buffer(1024);
  PACL before = reinterpret_cast<PACL>(buffer.data());
  ASSERT_TRUE(InitializeAcl(before, static_cast<DWORD>(buffer.size()), ACL_REVISION));
  ASSERT_TRUE(AddAccessDeniedAce(before, ACL_REVISION, FILE_GENERIC_WRITE, world.sid));
  ASSERT_TRUE(AddAccessDeniedAce(before, ACL_REVISION, DELETE, admins.sid));
  ASSERT_TRUE(AddAccessAllowedAceEx(before, ACL_REVISION, kInheritDown, FILE_ALL_ACCESS, admins.sid));
  ASSERT_TRUE(AddAccessAllowedAce(before, ACL_REVISION, FILE_GENERIC_READ, world.sid));
  ASSERT_TRUE(AddAccessAllowedAceEx(before, ACL_REVISION, INHERITED_ACE, FILE_GENERIC_READ, admins.sid));

  std::vector<std::uint8_t> after = LoosenedAcl(before, world.sid);
  ASSERT_FALSE(after.empty());
  ASSERT_TRUE(IsValidAcl(reinterpret_cast<PACL>(after.data())));
  // Of the five entries, only the admins' explicit inheritable grant survives. Both denials, the
  // world's read grant and the inherited read are gone. The new world grant comes first and
  // carries the inherit flags.
  const std::vector<Entry> expected = {
      {ACCESS_ALLOWED_ACE_TYPE, kInheritDown, kLoosenedRights, true},
      {ACCESS_ALLOWED_ACE_TYPE, kInheritDown, FILE_ALL_ACCESS, false},
  };
  EXPECT_EQ(Entries(reinterpret_cast<PACL>(after.data()), world.sid), expected);

  // The rights themselves: read, write, execute and delete; never permissions or ownership.
  for (DWORD right : std::initializer_list<DWORD>{FILE_READ_DATA, FILE_WRITE_DATA, FILE_APPEND_DATA, FILE_EXECUTE,
                                                  DELETE, FILE_DELETE_CHILD, FILE_WRITE_ATTRIBUTES})
    EXPECT_EQ(kLoosenedRights & right, right) << std::hex << right;
  // The grant must not let Everyone change permissions or ownership, take all rights, or reach the
  // system audit list.
  EXPECT_EQ(kLoosenedRights & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL | ACCESS_SYSTEM_SECURITY), 0u);

  // An absent list gives the grant alone.
  std::vector<std::uint8_t> from_nothing = LoosenedAcl(nullptr, world.sid);
  // With no list at all, the result holds the world grant and nothing else.
  ASSERT_FALSE(from_nothing.empty());
  EXPECT_EQ(Entries(reinterpret_cast<PACL>(from_nothing.data()), world.sid), std::vector<Entry>{expected.front()});
}

// The rights Everyone's allowing entries give on `path`.
DWORD WorldRights(const std::u16string& path, PSID world) {
  // An unreadable list leaves acl null, which gives 0. Denying entries are ignored, so the result
  // only ORs what is allowed.
  Dacl list(path);
  DWORD rights = 0;
  for (const Entry& e : Entries(list.acl, world))
    if (e.world && e.type == ACCESS_ALLOWED_ACE_TYPE) rights |= e.mask;
  return rights;
}

// Wine keeps no access list of its own on a folder: it shows one made from the folder's Unix mode.
// What it shows after the loosening must still let Everyone write and delete.
TEST(FolderSecurity, FolderOpenedUnderWine) {
  Sid world(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID);
  const std::u16string folder = NewFolder(u"mv-loosen-test");
  // The folder must start without world write access, otherwise the test could not show any
  // change.
  ASSERT_EQ(WorldRights(folder, world.sid) & FILE_WRITE_DATA, 0u) << "a new folder is not writable by everyone";
  // Read-only and hidden are set so the test can check that the loosening clears them.
  SetFileAttributesW(W(folder), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);

  // 0 is ERROR_SUCCESS.
  ASSERT_EQ(LoosenFolderSecurity(folder), 0u);

  EXPECT_EQ(GetFileAttributesW(W(folder)) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            0u);
  const DWORD rights = WorldRights(folder, world.sid);
  EXPECT_EQ(rights & (FILE_WRITE_DATA | DELETE), DWORD{FILE_WRITE_DATA | DELETE}) << std::hex << rights;
  EXPECT_EQ(rights & (WRITE_DAC | WRITE_OWNER), 0u) << std::hex << rights;
  // The folder stops being read-only before it is removed.
  SetFileAttributesW(W(folder), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(W(folder));
}

// The folder to loosen may come from the user's own registry or command line: a system folder, a
// drive root or a folder that holds a profile is refused and keeps its access list.
TEST(FolderSecurity, SystemFoldersAreNeverOpened) {
  Sid world(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID);
  for (const std::u16string& folder : {WindowsFolder(), WindowsSystemFolder(), ProgramFilesFolder(false),
                                       ProgramFilesFolder(true), GetSpecialFolder(SpecialFolder::kProfile),
                                       std::u16string(u"C:\\users"), std::u16string(u"C:\\")}) {
    // The rights are read before and after, to show that the refused call changed nothing. The
    // refusal is reported as ERROR_ACCESS_DENIED.
    const DWORD before = WorldRights(folder, world.sid);
    EXPECT_EQ(LoosenFolderSecurity(folder), static_cast<unsigned long>(ERROR_ACCESS_DENIED)) << ToNarrowPath(folder);
    EXPECT_EQ(WorldRights(folder, world.sid), before) << ToNarrowPath(folder);
  }
}

TEST(FolderSecurity, MissingFolderAndEmptyName) {
  // A missing parent and a missing folder both report ERROR_PATH_NOT_FOUND. An empty name gives
  // ERROR_BAD_PATHNAME instead.
  EXPECT_EQ(LoosenFolderSecurity(u"C:\\mv-no-such-folder\\below"), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(LoosenFolderSecurity(u"C:\\mv-no-such-folder"), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(LoosenFolderSecurity(u""), static_cast<unsigned long>(ERROR_BAD_PATHNAME));
}

}  // namespace
}  // namespace mv
