# Draws the screens gallery into the user guide's picture folder, emptied first.
#   cmake -DSCREENS=<veskar_screens> -DFOLDER=<pictures folder> -DLOG=<log file> -P RenderGuidePictures.cmake
file(REMOVE_RECURSE ${FOLDER})
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${SCREENS} ${FOLDER} OUTPUT_FILE ${LOG} ERROR_FILE ${LOG} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  file(READ ${LOG} output)
  message(FATAL_ERROR "the screens gallery failed (${drawn}):\n${output}")
endif()
