# The user guide: the pages and stylesheet of share/help, and the pictures of the windows drawn by
# the screens gallery (tests/screens), put together in <build>/share/veskar/help. A program run
# from the build finds the guide there (beside its own folder); an install copies it to
# <datadir>/veskar/help. The pictures are made by every build, so they follow the windows.
#
# Included by the top-level CMakeLists.txt after src/, which says whether the desktop is built
# (VESKAR_GUI). Without it the guide has its pages and no pictures.

set(VESKAR_GUIDE_DIR ${PROJECT_BINARY_DIR}/share/veskar/help)
file(GLOB veskar_guide_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/help/*.html
     ${PROJECT_SOURCE_DIR}/share/help/*.css)
set(veskar_guide_outputs)
foreach(source IN LISTS veskar_guide_sources)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${VESKAR_GUIDE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${VESKAR_GUIDE_DIR}/${name}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND veskar_guide_outputs ${VESKAR_GUIDE_DIR}/${name})
endforeach()

if(VESKAR_GUI)
  # The gallery: every window of the desktop in its typical states, drawn in a simulated world
  # on Qt's offscreen platform with a fixed font (./build.sh screens draws it on a virtual
  # display for people to look at).
  add_executable(veskar_screens ${PROJECT_SOURCE_DIR}/tests/screens/screens.cpp)
  target_include_directories(veskar_screens PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(veskar_screens PRIVATE veskar_ui veskar_sim)
  # The guide's own window is drawn on a page as written.
  target_compile_definitions(veskar_screens PRIVATE VESKAR_GUIDE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/share/help")
endif()
# A sanitizer build draws none: the pictures are the same as the plain build's.
set(VESKAR_GUIDE_PICTURES OFF)
if(VESKAR_GUI AND NOT VESKAR_SANITIZE)
  set(VESKAR_GUIDE_PICTURES ON)
  # Drawn afresh into an empty folder, so a picture the gallery no longer makes is gone too.
  set(veskar_guide_pictures_stamp ${PROJECT_BINARY_DIR}/share/veskar/pictures.stamp)
  add_custom_command(
    OUTPUT ${veskar_guide_pictures_stamp}
    COMMAND ${CMAKE_COMMAND} -DSCREENS=$<TARGET_FILE:veskar_screens> -DFOLDER=${VESKAR_GUIDE_DIR}/pictures
            -DLOG=${PROJECT_BINARY_DIR}/share/veskar/pictures.log -P ${PROJECT_SOURCE_DIR}/cmake/RenderGuidePictures.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${veskar_guide_pictures_stamp}
    DEPENDS veskar_screens
    COMMENT "Drawing the user guide's pictures"
    VERBATIM)
  list(APPEND veskar_guide_outputs ${veskar_guide_pictures_stamp})
endif()
add_custom_target(veskar_guide ALL DEPENDS ${veskar_guide_outputs})
# `./build.sh run` builds the program alone: its guide comes with it.
add_dependencies(veskar veskar_guide)

install(DIRECTORY ${VESKAR_GUIDE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/veskar/help)
