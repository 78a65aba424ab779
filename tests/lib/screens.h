#pragma once
// Output sizes the frame is shown at in the tests: same aspect, bars above and below, bars left
// and right; whole and fractional scales; smaller than the frame; and the e2e windows.
namespace pelk::testing {

struct Size {
  int w, h;
};
inline constexpr Size kScreenSizes[] = {{640, 480},   {1280, 960},  {1280, 1024}, {1920, 1080},
                                        {3840, 2160}, {1366, 768},  {1024, 1280}, {800, 600},
                                        {1000, 1000}, {1440, 900},  {2560, 1440}, {320, 200},
                                        {641, 479},   {1440, 1200}, {1000, 600}};

}  // namespace pelk::testing
