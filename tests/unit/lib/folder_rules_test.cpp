/*
 * Checks the folder rules on literal strings and lambdas rather than on the running system. It
 * covers picking the first folder a list of sources gives, reading the driver folder and boot
 * drive letter from setting values, and sorting drive types. It also covers tidying a folder
 * string, deciding when a folder counts as empty, and judging whether a folder tree may be removed
 * given a list of guarded folders. The expected values carry the rules: case is ignored when
 * folders are compared, and a trailing backslash is dropped except on a drive root.
 */
#include "lib/folder_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "base/path.h"
#include "base/text.h"

namespace mv {
namespace {

// Turns a UTF-16 case value into UTF-8 so that a failing expectation can print which input it was.
std::string Narrow(std::u16string_view s) { return Utf16ToUtf8(s); }

// FirstFolder asks its sources in order and takes the first answer that is not empty, without its
// trailing backslash; here the empty first source is passed over and the second one wins.
TEST(FolderRules, FolderSourcesInOrder) {
  // Counts calls to the source after the winner; staying at zero shows that later sources are not
  // asked once one has answered.
  int asked_after_winner = 0;
  EXPECT_EQ(FirstFolder({[] { return std::u16string(); }, [] { return std::u16string(u"C:\\Users\\Me\\Desktop\\"); },
                         [&] { ++asked_after_winner; return std::u16string(u"unused"); }}),
            u"C:\\Users\\Me\\Desktop");
  EXPECT_EQ(asked_after_winner, 0);
  // Shell function and Shell Folders value both empty: the fallback serves.
  EXPECT_EQ(FirstFolder({[] { return std::u16string(); }, [] { return std::u16string(); },
                         [] { return JoinPath(u"C:\\Windows", u"Desktop"); }}),
            u"C:\\Windows\\Desktop");
  // When every source answers empty the result is empty, not some default folder.
  EXPECT_EQ(FirstFolder({[] { return std::u16string(); }}), u"");
}

TEST(FolderRules, DriverAndBootFolders) {
  struct Device {
    std::u16string value, out;
  } devices[] = {
      {u"%SystemRoot%\\inf;D:\\drivers", u"C:\\Windows\\inf"},
      {u"%systemroot%\\INF", u"C:\\Windows\\INF"},
      {u"D:\\drivers", u"D:\\drivers"},
      {u"", u"C:\\Windows\\INF"},
      {u";D:\\drivers", u"C:\\Windows\\INF"},
  };
  // DeviceFolder uses only the first entry of a semicolon list and expands %SystemRoot% in any
  // case while keeping the rest as written; an empty value or an empty first entry falls back to
  // the Windows folder's INF subfolder.
  for (const auto& d : devices) EXPECT_EQ(DeviceFolder(d.value, u"C:\\Windows"), d.out) << Narrow(d.value);

  // BootDriveLetter upper-cases a letter followed by a colon; anything else, such as an empty
  // value, a UNC path, a digit or a bare letter, gives C.
  EXPECT_EQ(BootDriveLetter(u"d:\\"), u'D');
  EXPECT_EQ(BootDriveLetter(u"E:"), u'E');
  for (const std::u16string not_drive : {u"", u"\\\\server\\boot", u"1:\\", u"C"}) EXPECT_EQ(BootDriveLetter(not_drive), u'C');
}

TEST(FolderRules, DriveFacts) {
  // A path starting with two backslashes is a network location whatever drive type is passed;
  // otherwise only kDriveRemote makes it one.
  EXPECT_TRUE(IsNetworkLocation(u"\\\\server\\share\\setup.exe", 1));
  EXPECT_TRUE(IsNetworkLocation(u"Z:\\setup.exe", kDriveRemote));
  EXPECT_FALSE(IsNetworkLocation(u"C:\\setup.exe", 3));
  for (unsigned type : {kDriveRemovable, kDriveCdRom, kDriveRamDisk}) EXPECT_TRUE(IsRemovableLikeDrive(type));
  for (unsigned type : {0u, 1u, 3u, kDriveRemote}) EXPECT_FALSE(IsRemovableLikeDrive(type));
}

}  // namespace
// NormaliseFolder trims surrounding spaces and one pair of quotes and drops a trailing backslash,
// except on a drive root like C:\, which keeps it.
TEST(FolderRules, RegistryFolderNormalised) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"C:\\Apps\\Acme\\", u"C:\\Apps\\Acme"},
      {u"  \"C:\\Apps\\Acme\"  ", u"C:\\Apps\\Acme"},
      {u"C:\\", u"C:\\"},
      {u"\\\\server\\share\\", u"\\\\server\\share"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseFolder(c.in), c.out);
}

TEST(FolderRules, FoldersWithOnlyShellFilesCountAsEmpty) {
  // Takes the names a folder lists: only shell files, matched without regard to case, are ignored,
  // so one other name, even thumbs.db.bak, makes the folder count as used.
  EXPECT_TRUE(CountsAsEmptyFolder({}));
  EXPECT_TRUE(CountsAsEmptyFolder({u"Thumbs.db", u"DESKTOP.INI"}));
  EXPECT_FALSE(CountsAsEmptyFolder({u"desktop.ini", u"readme.txt"}));
  EXPECT_FALSE(CountsAsEmptyFolder({u"thumbs.db.bak"}));
  EXPECT_FALSE(CountsAsEmptyFolder({u"\\"}));  // a sub-folder or link
}

TEST(FolderRules, GuardedFolderVerdicts) {
  const std::vector<std::u16string> guarded = {u"C:\\Windows", u"C:\\Windows\\system32", u"C:\\Program Files",
                                               u"C:\\Program Files (x86)", u"C:\\Program Files\\Common Files",
                                               u"C:\\users\\me", u"C:\\users\\me\\Documents"};
  struct Case {
    const char16_t* folder;
    TreeVerdict verdict;
  } cases[] = {
      {u"C:\\Program Files\\Acme", TreeVerdict::kAllowed},
      {u"C:\\Program Files", TreeVerdict::kGuarded},
      {u"c:\\program files\\", TreeVerdict::kGuarded},
      {u"C:\\Program Files (x86)", TreeVerdict::kGuarded},
      {u"C:\\Program Files\\Common Files", TreeVerdict::kGuarded},
      {u"C:\\Windows\\System32", TreeVerdict::kGuarded},
      {u"C:\\users", TreeVerdict::kGuarded},  // holds a profile
      {u"C:\\Users\\Me\\Documents", TreeVerdict::kGuarded},
      {u"C:\\Users\\Me\\Documents\\Acme", TreeVerdict::kAllowed},
      {u"C:\\", TreeVerdict::kDriveRoot},
      {u"D:\\", TreeVerdict::kDriveRoot},
      {u"C:", TreeVerdict::kMalformed},
      {u"Acme", TreeVerdict::kMalformed},
      {u"\\\\server\\share\\x", TreeVerdict::kMalformed},
      {u"C:\\Program Files\\Acme\\..", TreeVerdict::kMalformed},
      {u"C:\\P\\.\\x", TreeVerdict::kMalformed},
      {u"C:\\P\\\\x", TreeVerdict::kMalformed},
      {u"C:/P", TreeVerdict::kMalformed},
      {u"", TreeVerdict::kMalformed},
  };
  for (const Case& c : cases) EXPECT_EQ(GuardedFolderVerdict(c.folder, guarded), c.verdict) << Utf16ToUtf8(c.folder);
}

}  // namespace mv
