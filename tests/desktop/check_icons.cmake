# The icon folder as the program and the desktop use it:
#   cmake -DICONS_DIR=<share/icons> [-DRENDER_TOOL=<veskar_render_icon> -DWORK_DIR=<dir>] -P check_icons.cmake
# - icons.qrc lists every SVG of the folder and nothing else, so ":/icons/<name>" finds each one;
# - every SVG has a viewBox (it scales to any size), uses no currentColor (tray hosts do not
#   resolve it) and no text (the icons are rendered where no fonts may be found);
# - with RENDER_TOOL: every SVG renders with Qt's SVG renderer without a complaint.

cmake_minimum_required(VERSION 3.25)

set(problems)
file(GLOB svgs RELATIVE ${ICONS_DIR} ${ICONS_DIR}/*.svg)
list(SORT svgs)

file(READ ${ICONS_DIR}/icons.qrc qrc)
if(NOT qrc MATCHES "<qresource prefix=\"/icons\">")
  list(APPEND problems "icons.qrc: the resources are not under the prefix /icons")
endif()
string(REGEX MATCHALL "<file>[^<]+</file>" entries "${qrc}")
set(listed)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^<file>(.*)</file>$" "\\1" name "${entry}")
  list(APPEND listed ${name})
  if(NOT EXISTS ${ICONS_DIR}/${name})
    list(APPEND problems "icons.qrc lists ${name}, which is not in the folder")
  endif()
endforeach()

foreach(name IN LISTS svgs)
  if(NOT name IN_LIST listed)
    list(APPEND problems "${name} is not listed in icons.qrc")
  endif()
  file(READ ${ICONS_DIR}/${name} text)
  string(TOLOWER "${text}" lower)
  if(NOT text MATCHES "<svg[^>]* viewBox=\"[^\"]+\"")
    list(APPEND problems "${name}: the svg element has no viewBox")
  endif()
  if(lower MATCHES "currentcolor")
    list(APPEND problems "${name}: uses currentColor")
  endif()
  if(lower MATCHES "<text")
    list(APPEND problems "${name}: has text, draw the letters as paths")
  endif()
  if(RENDER_TOOL)
    execute_process(COMMAND ${RENDER_TOOL} ${ICONS_DIR}/${name} ${WORK_DIR}/${name}.png 16
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR out)
      string(STRIP "${out}" out)
      list(APPEND problems "${name}: does not render cleanly (exit ${status}): ${out}")
    endif()
  endif()
endforeach()

list(LENGTH svgs count)
if(problems)
  list(JOIN problems "\n  " report)
  message(FATAL_ERROR "icon folder ${ICONS_DIR}:\n  ${report}")
endif()
message(STATUS "${count} icons checked")
