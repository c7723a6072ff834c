# Writes the linker's dynamic list of what a module takes from the program that loads it: the
# module's undefined symbols that carry no version (the libraries' symbols all do). The program
# exports these alone, not its every symbol, so its symbol tables stay small and the rest of it
# binds inside the program.
#
#   cmake -DNM=<nm> -DMODULE=<module.so> -DOUTPUT=<list> -P ModuleImports.cmake

execute_process(COMMAND ${NM} -D --undefined-only --format=just-symbols ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
set(text "{\n")
foreach(symbol IN LISTS symbols)
  if(symbol AND NOT symbol MATCHES "@")
    string(APPEND text "  \"${symbol}\";\n")
  endif()
endforeach()
string(APPEND text "};\n")
# Left alone when unchanged, so the program is not linked again for nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
