# The program's artwork and its place on the desktop: the icons compiled into the Qt front end, the
# hicolor theme icons, the menu entry and the AppStream description.
#
# Included by the top-level CMakeLists.txt when Qt6 Widgets and Svg are found. Gives:
#
#   veskar_add_icon_resources(<target>)
#       compiles share/icons/icons.qrc into <target>, so the program loads
#       ":/icons/veskar-users.svg". Works for executables and for static or shared libraries.
#   VESKAR_ICONS_QRC
#       the resource file itself, for a target that prefers CMAKE_AUTORCC.

set(VESKAR_ICONS_DIR ${PROJECT_SOURCE_DIR}/share/icons)
set(VESKAR_ICONS_QRC ${VESKAR_ICONS_DIR}/icons.qrc)

# The file list of the resource file is the one list of icons; a new SVG goes there.
file(READ ${VESKAR_ICONS_QRC} veskar_icons_qrc_text)
string(REGEX MATCHALL "<file>[^<]+</file>" veskar_icons_entries "${veskar_icons_qrc_text}")
set(VESKAR_ICON_FILES)
foreach(entry IN LISTS veskar_icons_entries)
  string(REGEX REPLACE "^<file>(.*)</file>$" "\\1" name "${entry}")
  list(APPEND VESKAR_ICON_FILES ${name})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VESKAR_ICONS_QRC})

# The images a start shows, drawn by the build through Qt's own SVG icon engine at the sizes
# predrawn.txt lists, so that a start loads no SVG library (ui/desktop/predrawn_icon_engine.h).
# A size missing from the list is drawn from the SVG at run time; the widget tests name any the
# main window asks for.
set(VESKAR_PREDRAWN_LIST ${VESKAR_ICONS_DIR}/predrawn.txt)
set(VESKAR_PREDRAWN_DIR ${PROJECT_BINARY_DIR}/icons/predrawn)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VESKAR_PREDRAWN_LIST})
file(STRINGS ${VESKAR_PREDRAWN_LIST} veskar_predrawn_lines)
set(VESKAR_PREDRAWN_FILES)
set(veskar_predrawn_sources)
foreach(line IN LISTS veskar_predrawn_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCHALL "[^ \t]+" words "${line}")
  list(LENGTH words count)
  if(count LESS 2)
    continue()
  endif()
  list(POP_FRONT words name)
  list(APPEND veskar_predrawn_sources ${VESKAR_ICONS_DIR}/${name}.svg)
  foreach(size IN LISTS words)
    list(APPEND VESKAR_PREDRAWN_FILES ${VESKAR_PREDRAWN_DIR}/${name}@${size}.pixels)
  endforeach()
endforeach()

add_executable(veskar_predraw_icons ${PROJECT_SOURCE_DIR}/tools/predraw_icons.cpp)
target_include_directories(veskar_predraw_icons PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(veskar_predraw_icons PRIVATE Qt6::Gui)
add_custom_command(
  OUTPUT ${VESKAR_PREDRAWN_FILES}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VESKAR_PREDRAWN_DIR}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:veskar_predraw_icons> ${VESKAR_ICONS_DIR} ${VESKAR_PREDRAWN_DIR} ${VESKAR_PREDRAWN_LIST}
  DEPENDS veskar_predraw_icons ${VESKAR_PREDRAWN_LIST} ${veskar_predrawn_sources}
  COMMENT "Drawing the images a start shows"
  VERBATIM)
add_custom_target(veskar_predrawn_icons DEPENDS ${VESKAR_PREDRAWN_FILES})

function(veskar_add_icon_resources target)
  set(files)
  foreach(name IN LISTS VESKAR_ICON_FILES)
    list(APPEND files ${VESKAR_ICONS_DIR}/${name})
  endforeach()
  # The target form, not the .qrc through AUTORCC: in a static library nothing refers to the
  # resource's registration, so the linker would drop it; Qt links these objects into every user.
  qt_add_resources(${target} veskar_icons PREFIX /icons BASE ${VESKAR_ICONS_DIR} FILES ${files})
  # Compressed with zlib, which the start has loaded anyway.
  qt_add_resources(${target} veskar_predrawn PREFIX /icons/predrawn BASE ${VESKAR_PREDRAWN_DIR}
                   FILES ${VESKAR_PREDRAWN_FILES} OPTIONS -compress-algo zlib)
  add_dependencies(${target} veskar_predrawn_icons)
endfunction()

# The tray and the menus ask the icon theme for these names; older desktops want bitmaps.
set(VESKAR_APP_ICONS veskar veskar-unread veskar-files-partial veskar-files-received veskar-messages)
set(VESKAR_APP_ICON_SIZES 16 22 24 32 48 64 128 256)

add_executable(veskar_render_icon ${PROJECT_SOURCE_DIR}/tools/render_icon.cpp)
target_link_libraries(veskar_render_icon PRIVATE Qt6::Gui Qt6::Svg)

set(veskar_rendered_icons)
foreach(size IN LISTS VESKAR_APP_ICON_SIZES)
  set(dir ${PROJECT_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
  foreach(icon IN LISTS VESKAR_APP_ICONS)
    set(png ${dir}/${icon}.png)
    # Qt and fontconfig keep caches until exit; a sanitizer build must not fail on them.
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
              $<TARGET_FILE:veskar_render_icon> ${VESKAR_ICONS_DIR}/${icon}.svg ${png} ${size}
      DEPENDS veskar_render_icon ${VESKAR_ICONS_DIR}/${icon}.svg
      COMMENT "Rendering ${icon}.png at ${size} px"
      VERBATIM)
    list(APPEND veskar_rendered_icons ${png})
  endforeach()
  install(DIRECTORY ${dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size})
endforeach()
add_custom_target(veskar_app_icons ALL DEPENDS ${veskar_rendered_icons})

foreach(icon IN LISTS VESKAR_APP_ICONS)
  install(FILES ${VESKAR_ICONS_DIR}/${icon}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/share/applications/veskar.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/metainfo/veskar.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What the uninstaller's removal script takes away again (paths relative to the data folder), so
# no menu entry is left behind that starts a program no longer there.
set(veskar_desktop_data_files applications/veskar.desktop metainfo/veskar.metainfo.xml)
foreach(icon IN LISTS VESKAR_APP_ICONS)
  list(APPEND veskar_desktop_data_files icons/hicolor/scalable/apps/${icon}.svg)
  foreach(size IN LISTS VESKAR_APP_ICON_SIZES)
    list(APPEND veskar_desktop_data_files icons/hicolor/${size}x${size}/apps/${icon}.png)
  endforeach()
endforeach()
set_property(GLOBAL APPEND PROPERTY VESKAR_INSTALLED_DATA_FILES ${veskar_desktop_data_files})
