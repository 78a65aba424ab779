# The files that tell the desktop, the software centres and man about the installed game,
# made from their templates in packaging/ with the configured addresses and version. Each
# value is escaped for the language of the file it lands in: an address may hold & and ',
# which XML reads as markup, and - ~ ^ ' `, which roff may print as other characters.
#   pelk_escape_xml(OUT TEXT)
#   pelk_escape_roff(OUT TEXT)
#   pelk_make_packaging_files(SOURCE_DIR OUTPUT_DIR): OUTPUT_DIR/pelk.metainfo.xml and
#     OUTPUT_DIR/pelk.6 from PELK_HOMEPAGE, PELK_SCREENSHOT and PROJECT_VERSION. It runs in a
#     configuration and in script mode (cmake -P), so the tests render the files alone.

# Replaces each FROM in TEXT by its TO, in the order given (FROM and TO may hold semicolons).
function(pelk_replace_each out text)  # FROM TO [FROM TO...]
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 2 ${last} 2)
    math(EXPR j "${i} + 1")
    string(REPLACE "${ARGV${i}}" "${ARGV${j}}" text "${text}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(pelk_escape_xml out text)
  pelk_replace_each(text "${text}" "&" "&amp;" "<" "&lt;" ">" "&gt;" "\"" "&quot;" "'" "&apos;")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text for the body of a line: a backslash and the characters roff may turn into typographic
# ones are named by their escapes, and a control character at the start of the line
# (. or ') is made plain text by \&.
function(pelk_escape_roff out text)
  pelk_replace_each(text "${text}" "\\" "\\e" "-" "\\-" "~" "\\(ti" "^" "\\(ha" "'" "\\(aq"
    "`" "\\(ga")
  if(text MATCHES "^[.]")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(pelk_make_packaging_files source_dir output_dir)
  pelk_escape_xml(PELK_HOMEPAGE_XML "${PELK_HOMEPAGE}")
  pelk_escape_xml(PELK_SCREENSHOT_XML "${PELK_SCREENSHOT}")
  pelk_escape_roff(PELK_HOMEPAGE_ROFF "${PELK_HOMEPAGE}")
  configure_file(${source_dir}/packaging/pelk.metainfo.xml.in ${output_dir}/pelk.metainfo.xml
    @ONLY)
  configure_file(${source_dir}/packaging/pelk.6.in ${output_dir}/pelk.6 @ONLY)
endfunction()

# pelk_debian_control_field(OUT FIELD): a field of the binary package pelk in debian/control,
# as CPack takes it: for Depends and Recommends the relations on one line without the
# ${...:Depends} substitutions debhelper fills in; for Description the summary line, then the
# long text with its leading blanks and " ." lines undone.
function(pelk_debian_control_field out field)
  set(control ${PROJECT_SOURCE_DIR}/debian/control)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${control})
  file(READ ${control} text)
  string(REGEX REPLACE "^.*\nPackage: pelk\n" "\n" text "${text}")
  if(NOT text MATCHES "\n${field}:[ \t]*([^\n]*(\n[ \t][^\n]*)*)")
    message(FATAL_ERROR "debian/control: the package pelk has no ${field} field")
  endif()
  set(value "${CMAKE_MATCH_1}")
  if(field STREQUAL "Description")
    string(REGEX REPLACE "\n[ \t]" "\n" value "${value}")
    string(REGEX REPLACE "\n[.]\n" "\n\n" value "${value}")
  else()
    string(REGEX REPLACE "\\$\\{[^}]*\\}" "" value "${value}")
    string(REGEX REPLACE "[ \t\n]+" " " value "${value}")
    string(REGEX REPLACE "( ?, ?)+" ", " value "${value}")
    string(REGEX REPLACE "^, |, $" "" value "${value}")
    string(STRIP "${value}" value)
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
