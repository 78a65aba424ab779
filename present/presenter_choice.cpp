// The choice between the presenters, from the environment and the devices.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "present/presenter.h"

namespace pelk {
namespace {

std::string lower(const char* s) {
  // An unset variable arrives as null and becomes an empty string, so callers treat unset and
  // empty alike.
  std::string v = s == nullptr ? "" : s;
  // The cast matters: tolower is undefined for negative values, which UTF-8 bytes of an adapter's
  // description can be where char is signed.
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v;
}

// Null, empty, "0", "No" and "FALSE" count as off; other text counts as on.
bool isTrue(const char* s) {
  const std::string v = lower(s);
  return !v.empty() && v != "0" && v != "false" && v != "no";
}

}  // namespace

bool isSoftwareGlName(const char* anyCase) {
  constexpr std::string_view kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                            "swiftshader"};
  const std::string name = lower(anyCase);
  // A substring is enough: "llvmpipe (LLVM)" matches, while an empty name matches nothing.
  return std::any_of(std::begin(kSoftware), std::end(kSoftware),
                     [&](std::string_view soft) { return name.find(soft) != name.npos; });
}

bool hardwareAdapterAmong(const std::vector<AdapterInfo>& adapters, std::optional<bool> hostGpu) {
  constexpr unsigned kMicrosoft = 0x1414;
  constexpr unsigned kBasicRenderDriver = 0x8c;
  // An engaged false decides too, and the list goes unread.
  if (hostGpu) return *hostGpu;
  // One passing adapter suffices; an empty list gives false.
  return std::any_of(adapters.begin(), adapters.end(), [](const AdapterInfo& a) {
    return !a.softwareFlag && !(a.vendor == kMicrosoft && a.device == kBasicRenderDriver) &&
           !isSoftwareGlName(a.description.c_str());
  });
}

PresenterChoice choosePresenter() {
  // Values other than gpu and cpu fall through to the automatic choice.
  const std::string forced = lower(std::getenv("PELK_PRESENTER"));
  if (forced == "gpu") return {PresenterKind::kGpu, true};
  if (forced == "cpu") return {PresenterKind::kCpu, true};
  const std::string driver = lower(std::getenv("SDL_RENDER_DRIVER"));
  // The device probe comes last, so a software setting spares opening devices.
  if (driver == "software" || isTrue(std::getenv("LIBGL_ALWAYS_SOFTWARE")) ||
      isSoftwareGlName(std::getenv("GALLIUM_DRIVER")) || !hardwareRendererLikely()) {
    return {PresenterKind::kCpu, false};
  }
  return {PresenterKind::kGpu, false};
}

}  // namespace pelk
