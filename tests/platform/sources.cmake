# The platform library's suites, built for the desktop here and for the browser in tests/web.
set(PELK_PLATFORM_TEST_SOURCES
  datafolder_test.cpp
  keyinput_test.cpp
  numconv_test.cpp
  picture_test.cpp
  setting_test.cpp)
