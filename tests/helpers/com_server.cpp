// A COM server that registers one class under HKLM\Software\Classes\CLSID with itself as its
// in-process server, and removes it again. Built a second time with MV_REGISTER_FAILS, where its
// DllRegisterServer writes nothing and returns E_FAIL, and a third time with MV_REGISTER_CRASHES,
// where it writes through a null pointer.
#include <windows.h>
#include <olectl.h>

#include <string>

namespace {

HMODULE self = nullptr;

#ifdef MV_REGISTER_FAILS
const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A02}";
#else
const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A01}";
#endif

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
#if defined(MV_REGISTER_FAILS)
  return E_FAIL;
#elif defined(MV_REGISTER_CRASHES)
  *static_cast<volatile int*>(nullptr) = 1;
  return S_OK;
#else
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  HKEY key = nullptr;
  const std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, server.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  const LONG set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), (n + 1) * sizeof(wchar_t));
  RegCloseKey(key);
  return set == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
#endif
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
  return S_OK;
}
