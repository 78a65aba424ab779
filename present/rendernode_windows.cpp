// Whether a hardware renderer is to be had, on Windows: a graphics adapter that is not the
// system's software one (the "Microsoft Basic Render Driver" of a machine without a GPU driver,
// which Wine also names when it renders on a software GL).
#include <dxgi.h>
#include <windows.h>
#include <wrl/client.h>

#include "present/presenter.h"

namespace pelk {
namespace {

constexpr UINT kSoftwareVendor = 0x1414;  // Microsoft
constexpr UINT kBasicRenderDriver = 0x8c;

}  // namespace

bool hardwareRendererLikely() {
  Microsoft::WRL::ComPtr<IDXGIFactory1> factory;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1),
                                reinterpret_cast<void**>(factory.GetAddressOf())))) {
    return false;
  }
  Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
  for (UINT i = 0; factory->EnumAdapters1(i, adapter.ReleaseAndGetAddressOf()) == S_OK; ++i) {
    DXGI_ADAPTER_DESC1 desc{};
    if (FAILED(adapter->GetDesc1(&desc))) continue;
    const bool software = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0 ||
                          (desc.VendorId == kSoftwareVendor && desc.DeviceId == kBasicRenderDriver);
    if (!software) return true;
  }
  return false;
}

}  // namespace pelk
