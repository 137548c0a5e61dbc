# Runs at install time, after the files are in place.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/bin" "${root}/share/applications")
foreach(program Veltra VeltraPlayer)
  file(REMOVE "${root}/bin/${program}")
  file(CREATE_LINK "../${VELTRA_APP_DIR}/${program}" "${root}/bin/${program}" SYMBOLIC)
endforeach()

# Exec names the installed program by its full path: a desktop starts it
# without the prefix's bin folder on its PATH.
set(VELTRA_BIN "${CMAKE_INSTALL_PREFIX}/bin")
foreach(entry veltra veltra-player)
  configure_file("${VELTRA_ENTRY_SOURCE}/${entry}.desktop.in" "${root}/share/applications/${entry}.desktop" @ONLY)
  message(STATUS "Installing: ${root}/share/applications/${entry}.desktop")
endforeach()

# Into a staging folder (DESTDIR) a package's own triggers refresh the
# caches; into a real prefix we do, so that the types work at once.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(VELTRA_UPDATE_MIME update-mime-database)
  find_program(VELTRA_UPDATE_DESKTOP update-desktop-database)
  if(VELTRA_UPDATE_MIME)
    execute_process(COMMAND "${VELTRA_UPDATE_MIME}" "${root}/share/mime" RESULT_VARIABLE r)
    if(NOT r EQUAL 0)
      message(WARNING "update-mime-database failed; the file types work after the next refresh")
    endif()
  endif()
  if(VELTRA_UPDATE_DESKTOP)
    execute_process(COMMAND "${VELTRA_UPDATE_DESKTOP}" "${root}/share/applications" RESULT_VARIABLE r)
    if(NOT r EQUAL 0)
      message(WARNING "update-desktop-database failed; the programs open their files after the next refresh")
    endif()
  endif()
endif()
