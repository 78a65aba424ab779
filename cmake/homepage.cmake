# pelk_check_address(VAR): stops the configuration unless the variable VAR holds an http or
# https address:
# a lower-case scheme, a host name or IPv4 address, an optional port from 1 to 65535, and then
# only characters an address may hold, percent-escapes included. Spaces, quotes, backslashes
# and semicolons (a list separator to CMake) are refused, as are user names before the host.
function(pelk_check_address var)
  set(url "${${var}}")
  set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  set(host "${label}(\\.${label})*")
  set(rest "([A-Za-z0-9._~!$&'()*+,=:@/?#-]|%[0-9A-Fa-f][0-9A-Fa-f])*")
  set(pattern "^https?://${host}(:[0-9][0-9]?[0-9]?[0-9]?[0-9]?)?([/?#]${rest})?$")
  set(port "")
  if(url MATCHES "^https?://[^/?#]*:([0-9]+)")
    set(port "${CMAKE_MATCH_1}")
  endif()
  if(NOT url MATCHES "${pattern}" OR (NOT port STREQUAL "" AND (port LESS 1 OR port GREATER 65535)))
    message(FATAL_ERROR "${var} is \"${url}\": it must be an http:// or https:// address "
                        "such as https://pelk.example/")
  endif()
endfunction()
