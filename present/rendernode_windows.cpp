// Whether a hardware renderer is to be had, on Windows: a graphics adapter that draws on a GPU
// (hardwareAdapterAmong). Under Wine every adapter is wined3d's, a translation onto the host's
// GL that names a made-up card: there it is the host's GPU device that tells. Nothing here
// makes a GL or Direct3D device: under Wine that alone would load the host's GL driver.
#include <dxgi.h>
#include <windows.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <vector>

#include "present/presenter.h"

namespace pelk {
namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

std::vector<AdapterInfo> adapters() {
  std::vector<AdapterInfo> found;
  Microsoft::WRL::ComPtr<IDXGIFactory1> factory;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1),
                                reinterpret_cast<void**>(factory.GetAddressOf())))) {
    return found;
  }
  Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
  for (UINT i = 0; factory->EnumAdapters1(i, adapter.ReleaseAndGetAddressOf()) == S_OK; ++i) {
    DXGI_ADAPTER_DESC1 desc{};
    if (FAILED(adapter->GetDesc1(&desc))) continue;
    desc.Description[std::size(desc.Description) - 1] = 0;
    found.push_back({utf8(desc.Description), desc.VendorId, desc.DeviceId,
                     (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0});
  }
  return found;
}

// Under Wine, whether the host has a DRI render node that opens, the rule the game has on Linux
// (the host's GL environment, LIBGL_ALWAYS_SOFTWARE and the like, reaches choosePresenter
// unchanged); empty elsewhere. Wine reaches the host's files through its DOS names for them.
std::optional<bool> hostGpu() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (kernel == nullptr || ntdll == nullptr ||
      GetProcAddress(ntdll, "wine_get_version") == nullptr) {
    return std::nullopt;
  }
  using DosName = WCHAR*(WINAPI*)(const char*);
  const auto dosName = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (dosName == nullptr) return false;
  WCHAR* folder = dosName("/dev/dri");
  if (folder == nullptr) return false;
  const std::wstring dri = folder;
  HeapFree(GetProcessHeap(), 0, folder);
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileW((dri + L"\\renderD*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool opened = false;
  do {
    const HANDLE node =
        CreateFileW((dri + L"\\" + entry.cFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (node != INVALID_HANDLE_VALUE) {
      CloseHandle(node);
      opened = true;
    }
  } while (!opened && FindNextFileW(find, &entry));
  FindClose(find);
  return opened;
}

}  // namespace

bool hardwareRendererLikely() {
  // Under Wine, asking DXGI for its adapters would load the host's GL driver (wined3d makes a
  // GL context to describe its adapter): the host's GPU device alone tells there.
  const std::optional<bool> host = hostGpu();
  return hardwareAdapterAmong(host ? std::vector<AdapterInfo>{} : adapters(), host);
}

}  // namespace pelk
