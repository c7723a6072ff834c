# Run by `cmake --install`: writes the removal script for the installed Veskar with the installed
# tidyout, and the menu entry "Uninstall Veskar" that starts tidyout on it.
# Set beforehand: TIDYOUT_BINDIR, TIDYOUT_DATADIR (relative to the prefix or absolute), TIDYOUT_GUI,
# TIDYOUT_DATA_FILES (more installed files, relative to the data folder; may be empty), and
# TIDYOUT_PROGRAM_FILES and TIDYOUT_PROGRAM_FOLDERS (more programs and the folders that hold them,
# relative to the prefix or absolute; may be empty).

foreach(kind BINDIR DATADIR)
  if(IS_ABSOLUTE "${TIDYOUT_${kind}}")
    set(${kind} "${TIDYOUT_${kind}}")
  else()
    set(${kind} "${CMAKE_INSTALL_PREFIX}/${TIDYOUT_${kind}}")
  endif()
endforeach()

set(tidyout "${BINDIR}/tidyout")
set(data_files)
foreach(file IN LISTS TIDYOUT_DATA_FILES)
  list(APPEND data_files --file "${DATADIR}/${file}")
endforeach()
set(program_files)
foreach(kind FILES FOLDERS)
  string(TOLOWER ${kind} option)
  string(REGEX REPLACE "s$" "" option ${option})
  foreach(path IN LISTS TIDYOUT_PROGRAM_${kind})
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${CMAKE_INSTALL_PREFIX}/${path}")
    endif()
    list(APPEND program_files --${option} "${path}")
  endforeach()
endforeach()
set(script "${DATADIR}/veskar/uninstall.vsr")
set(entry "${DATADIR}/applications/veskar-uninstall.desktop")

# tidyout takes everything after the first "-" of its command line, its own path included.
if(tidyout MATCHES "-")
  message(WARNING "tidyout is installed as ${tidyout}: the \"-\" in that path will be taken for the "
                  "start of the script's path, and the uninstall entry will not work. Install under a "
                  "prefix without \"-\".")
endif()

file(MAKE_DIRECTORY "$ENV{DESTDIR}${DATADIR}/veskar" "$ENV{DESTDIR}${DATADIR}/applications")
execute_process(
  COMMAND "$ENV{DESTDIR}${tidyout}" --write-script "$ENV{DESTDIR}${script}"
          --app Veskar
          --file "${BINDIR}/veskar"
          --file "${tidyout}"
          --file "${entry}"
          --file "${script}"
          ${data_files}
          ${program_files}
          --folder "${DATADIR}/veskar"
          --value user "Software\\Microsoft\\Windows\\CurrentVersion\\Run" Veskar
          --key user "Software\\Brannock Software\\Veskar"
          --key machine "Software\\Brannock Software\\Veskar"
  RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "could not write the removal script ${script}")
endif()
message(STATUS "Installing: $ENV{DESTDIR}${script}")

if(TIDYOUT_GUI)
  set(terminal false)
else()
  set(terminal true)
endif()
string(REPLACE "%" "%%" exec_tidyout "${tidyout}")
string(REPLACE "%" "%%" exec_script "${script}")
file(WRITE "$ENV{DESTDIR}${entry}"
  "[Desktop Entry]\n"
  "Type=Application\n"
  "Name=Uninstall Veskar\n"
  "Comment=Remove Veskar from this computer\n"
  "Exec=\"${exec_tidyout}\" \"-${exec_script}\"\n"
  "Icon=edit-delete\n"
  "Terminal=${terminal}\n"
  "Categories=Network;Chat;\n")
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
