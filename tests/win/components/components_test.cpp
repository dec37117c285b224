// The registrations' refusals as the installer carries them out: a font without a face name and an
// applet whose class identifier would name a key elsewhere are logged as failures, and nothing is
// written to the registry for them.
#include <windows.h>

#include <gtest/gtest.h>

#include "components/applets_win.h"
#include "components/fonts_win.h"
#include "lib/registry_key_win.h"
#include "records/install_log_win.h"
#include "../records/records_fixture.h"
#include "records/uninstall_data_win.h"

namespace mv {
namespace {

using testing::RecordsTest;

// Each test starts and ends with the uninstall data cleared and a working log open, so whatever
// the log and the uninstall data hold comes only from the test's own calls.
class ComponentsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    ClearUninstallData();
    // Log() reads this file, so a log that cannot be opened stops the test here instead of
    // producing misleading search failures.
    ASSERT_TRUE(OpenWorkingLog());
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp, with the base fixture last.
    DiscardWorkingLog();
    ClearUninstallData();
    RecordsTest::TearDown();
  }
  std::string Log() const { return testing::ReadAll(WorkingLogPath()); }
};

// True only when the key opens under HKEY_LOCAL_MACHINE and its unnamed value exists, since a null
// value name asks for the default value. A missing key counts as false.
bool HasDefaultValue(const wchar_t* key) {
  const RegistryKey opened = RegistryKey::Open(HKEY_LOCAL_MACHINE, key, KEY_QUERY_VALUE);
  return opened && RegQueryValueExW(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

TEST_F(ComponentsTest, AFontWithoutFaceNameIsRefusedAndNeverTheListsUnnamedValue) {
  const wchar_t kFonts[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  // The state is recorded first, because the machine may already hold an unnamed value. The test
  // checks only that the call left it unchanged.
  const bool had_default = HasDefaultValue(kFonts);
  const std::u16string font = folder() + u"\\nameless.ttf";
  // The file's content is not a font, so the refusal can only come from the empty face name.
  ASSERT_TRUE(testing::WriteAll(font, "not a font"));
  EXPECT_FALSE(RegisterFont(u"", font)) << "the fonts did not change";
  EXPECT_NE(Log().find("Failed to register font \"\"\r\nThe font has no face name.\r\n"), std::string::npos) << Log();
  EXPECT_EQ(HasDefaultValue(kFonts), had_default);
}

TEST_F(ComponentsTest, AnAppletClassThatWouldLeaveItsKeyIsRefused) {
  const std::u16string applet = folder() + u"\\tool.cpl";
  ASSERT_TRUE(testing::WriteAll(applet, "applet"));
  FileRecord r;
  r.destination_kind = 12;
  r.version = "Tool";
  // The identifier climbs two levels above the key named by the GUID, so a join under CLSID would
  // land outside the class's own key.
  r.working_folder = u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}\\..\\..\\MvWinTestEscape";
  RegisterControlPanelApplet(r, applet);
  EXPECT_NE(Log().find("Registering control panel applet \"Tool\"...FAILED!\r\nThe class identifier"), std::string::npos)
      << Log();
  // The loop checks three keys in the 64-bit view: the GUID's own key, the key the dotted path
  // would reach, and one level higher. None of them may exist.
  for (const wchar_t* key : {L"Software\\Classes\\CLSID\\{12345678-9ABC-DEF0-1234-56789ABCDEF0}",
                             L"Software\\Classes\\MvWinTestEscape", L"Software\\MvWinTestEscape"})
    EXPECT_FALSE(RegistryKey::Open(HKEY_LOCAL_MACHINE, key, KEY_READ, KEY_WOW64_64KEY)) << key;
  // A refused registration leaves nothing behind for the uninstall to undo.
  EXPECT_TRUE(RunUninstallData().entries().empty()) << "nothing recorded";
}

}  // namespace
}  // namespace mv
