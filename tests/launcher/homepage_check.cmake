# The configure-time check of PELK_HOMEPAGE, on a table of addresses.
#   cmake -DMODULE=.../cmake/homepage.cmake -P homepage_check.cmake
cmake_minimum_required(VERSION 3.25)
if(DEFINED URL)  # one case, in a child process: the check stops the script on a bad address
  if(URL STREQUAL "FROM_FILE")
    file(READ ${CMAKE_CURRENT_BINARY_DIR}/homepage_semicolon.txt URL)
  endif()
  include(${MODULE})
  set(PELK_HOMEPAGE "${URL}")
  pelk_check_address(PELK_HOMEPAGE)
  return()
endif()

set(good
  "https://pelk.example/" "http://pelk.example" "https://www.pelk.example:8443/a/b?x=1&y=2#top"
  "http://192.168.0.1/" "https://pelk.example/%ED%99%88" "https://pelk.example:1/"
  "https://pelk.example:65535/" "https://pelk-team.example/~zentu/(1),+!*'")
set(bad
  "ftp://pelk.example/" "file:///etc/passwd" "javascript:alert(1)" "pelk.example" "https://"
  "https:///path" "HTTP://pelk.example/" "https://pelk example/" "https://pelk.example/a b"
  "https://pelk.example/\"" "https://pelk.example/a\\b" "https://-pelk.example/"
  "https://pelk.example:0/" "https://pelk.example:65536/" "https://pelk.example:/"
  "https://pelk.example/%zz" "https://user@pelk.example/" "https://pelk.example/$<1:x>" ""
  " https://pelk.example/" "https://pelk.example/\n")
# A semicolon cannot sit inside one item of these lists; it comes in through a file.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/homepage_semicolon.txt "https://pelk.example/a;b")
set(failures 0)
foreach(kind good bad semicolon)
  if(kind STREQUAL "semicolon")
    set(semicolon "FROM_FILE")
  endif()
  foreach(url IN LISTS ${kind})
    execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=${MODULE} -DURL=${url} -P ${CMAKE_CURRENT_LIST_FILE}
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(kind STREQUAL "good" AND NOT status EQUAL 0)
      message("FAILED: refused \"${url}\": ${err}")
      math(EXPR failures "${failures} + 1")
    elseif(NOT kind STREQUAL "good" AND (status EQUAL 0 OR NOT err MATCHES "PELK_HOMEPAGE is"))
      message("FAILED: accepted \"${url}\"")
      math(EXPR failures "${failures} + 1")
    else()
      message("ok: ${kind} \"${url}\"")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failed")
endif()
