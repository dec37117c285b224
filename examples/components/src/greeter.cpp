// The example's COM server: its registration names its class, "Marevault Examples Greeter", with this
// DLL as the in-process server; its unregistration removes the class again.
#include <windows.h>
#include <olectl.h>

namespace {

HMODULE self = nullptr;
const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{3C8E5A10-6B2D-4F97-8A41-0D2E7C5B9F11}";

// Creates `subkey` below the class key and sets its default value; false on failure.
bool SetDefault(const wchar_t* subkey, const wchar_t* text) {
  wchar_t path[200];
  lstrcpyW(path, kClassKey);
  if (*subkey) {
    lstrcatW(path, L"\\");
    lstrcatW(path, subkey);
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  if (!SetDefault(L"", L"Marevault Examples Greeter") || !SetDefault(L"InprocServer32", path)) return SELFREG_E_CLASS;
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  const LONG removed = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
  return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
