# Renders the packaging files for one home page and screenshot address, as a configuration
# does, after the configure-time check has accepted both.
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DPELK_HOMEPAGE=... -DPELK_SCREENSHOT=...
#         -DPROJECT_VERSION=... -P render.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/homepage.cmake)
include(${SOURCE_DIR}/cmake/packaging.cmake)
pelk_check_address(PELK_HOMEPAGE)
pelk_check_address(PELK_SCREENSHOT)
pelk_make_packaging_files(${SOURCE_DIR} ${OUTPUT_DIR})
