// Whether the adapters a system names give a hardware renderer: the CPU presenter is chosen
// wherever every adapter draws on the processor, however it says so.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "present/presenter.h"

namespace pelk {
namespace {

const AdapterInfo kGpu{"NVIDIA GeForce RTX 3060", 0x10de, 0x2504, false};
const AdapterInfo kBasicRender{"Microsoft Basic Render Driver", 0x1414, 0x8c, true};
// The Basic Render Driver as a system that does not flag it shows it.
const AdapterInfo kBasicUnflagged{"Microsoft Basic Render Driver", 0x1414, 0x8c, false};
// Microsoft's vendor number on a device that is not the software one (Hyper-V's GPU).
const AdapterInfo kMicrosoftGpu{"Microsoft Hyper-V Video", 0x1414, 0x8e, false};
const AdapterInfo kFlagged{"Some Adapter", 0x8086, 0x1234, true};
const AdapterInfo kLlvmpipe{"llvmpipe (LLVM 15.0.6, 256 bits)", 0, 0, false};
const AdapterInfo kSoftpipe{"Gallium softpipe", 0, 0, false};
const AdapterInfo kSwiftShader{"Google SwiftShader", 0x1ae0, 0xc0de, false};
// A card Wine's wined3d names whatever draws under it.
const AdapterInfo kWined3d{"NVIDIA GeForce GTX 470", 0x10de, 0x6cd, false};

TEST(PresenterChoice, HardwareOnlyWhereAnAdapterDrawsOnAGpu) {
  struct Case {
    const char* what;
    std::vector<AdapterInfo> adapters;
    std::optional<bool> hostGpu;
    bool hardware;
  };
  const Case cases[] = {
      {"a GPU", {kGpu}, {}, true},
      {"no adapter at all", {}, {}, false},
      {"the Basic Render Driver alone", {kBasicRender}, {}, false},
      {"the Basic Render Driver by its numbers alone", {kBasicUnflagged}, {}, false},
      {"a GPU beside the Basic Render Driver", {kBasicRender, kGpu}, {}, true},
      {"a device of Microsoft's that is not the software one", {kMicrosoftGpu}, {}, true},
      {"an adapter flagged software", {kFlagged}, {}, false},
      {"llvmpipe", {kLlvmpipe}, {}, false},
      {"softpipe", {kSoftpipe}, {}, false},
      {"SwiftShader", {kSwiftShader}, {}, false},
      {"SwiftShader and the Basic Render Driver", {kSwiftShader, kBasicRender}, {}, false},
      // Under Wine the adapters are not asked: the host's GPU device tells.
      {"Wine on a host without a GPU device", {}, false, false},
      {"Wine on a host with a GPU device", {}, true, true},
      {"Wine's made-up card on a host without a GPU device", {kWined3d}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hardwareAdapterAmong(c.adapters, c.hostGpu), c.hardware) << c.what;
  }
}

}  // namespace
}  // namespace pelk
