# Writes a Ninja file that checks every unit of a build's
# compile_commands.json with -fsyntax-only: the same compiler and flags as the
# build, no object written, no link. A unit's stamp is touched when it passes,
# and its header dependencies are recorded, so a second run checks only what
# changed. The build's precompiled headers are built first, as the build
# builds them, and the units read them as the build's units do: the standard
# and Qt headers are then parsed once per library, not once per unit.
# Used by scripts/clang-syntax-check.sh.
#   cmake -DCOMMANDS=<compile_commands.json> [-DOBJECTS=<list>] -DOUT=<build.ninja> -P clang-syntax.cmake
cmake_policy(VERSION 3.25)
if(NOT COMMANDS OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DCOMMANDS=<compile_commands.json> -DOUT=<file.ninja> -P clang-syntax.cmake")
endif()
file(READ "${COMMANDS}" json)
# With OBJECTS (a file naming one object a line, relative to the build
# folder), only the units compiled into those are checked.
set(objects "")
if(OBJECTS)
  file(STRINGS "${OBJECTS}" objects)
endif()
string(JSON count LENGTH "${json}")
get_filename_component(stamps "${OUT}" DIRECTORY)
# Ninja keeps its log and the recorded dependencies beside the stamps.
set(ninja "builddir = ${stamps}\n\nrule check\n  command = $cmd -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out\n")
string(APPEND ninja "  description = clang -fsyntax-only $in\n  deps = gcc\n  depfile = $out.d\n\n")
string(APPEND ninja "rule pch\n  command = cd $dir && $cmd -MD -MF $out.d -MT $out\n")
string(APPEND ninja "  description = clang precompiled header $out\n  deps = gcc\n  depfile = $out.d\n\n")
set(all "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  string(JSON command GET "${json}" ${i} command)
  # The moc output is generated code, and needs the moc step to have run.
  if(file MATCHES "_autogen/")
    continue()
  endif()
  # A precompiled header: built with the build's own command, in its folder
  # (the command names its output relative to it).
  if(file MATCHES "/cmake_pch\\.hxx\\.cxx$")
    string(JSON dir GET "${json}" ${i} directory)
    if(NOT command MATCHES " -o ([^ ]+) -c [^ ]+$")
      message(FATAL_ERROR "unexpected precompiled header command for ${file}: ${command}")
    endif()
    set(pch "${CMAKE_MATCH_1}")
    if(NOT IS_ABSOLUTE "${pch}")
      set(pch "${dir}/${pch}")
    endif()
    string(REPLACE "$" "$$" cmd "${command}")
    string(APPEND ninja "build ${pch}: pch ${file}\n  cmd = ${cmd}\n  dir = ${dir}\n")
    continue()
  endif()
  if(objects AND command MATCHES " -o ([^ ]+) -c [^ ]+$")
    set(object "${CMAKE_MATCH_1}")
    if(NOT object IN_LIST objects)
      continue()
    endif()
  endif()
  # The command without its object and source: "-o obj -c src" ends it.
  string(REGEX REPLACE " -o [^ ]+ -c [^ ]+$" "" cmd "${command}")
  if(cmd STREQUAL command)
    message(FATAL_ERROR "unexpected compile command for ${file}: ${command}")
  endif()
  string(MD5 key "${command}")
  set(stamp "${stamps}/${key}.ok")
  # Ninja's own escapes: "$" doubles, and ":" and " " in paths.
  string(REPLACE "$" "$$" cmd "${cmd}")
  string(REPLACE "$" "$$" src "${file}")
  string(REPLACE ":" "$:" src "${src}")
  string(REPLACE " " "$ " src "${src}")
  # A unit that reads a precompiled header waits for it.
  set(needs "")
  if(command MATCHES "-include-pch -Xclang ([^ ]+)")
    set(needs " | ${CMAKE_MATCH_1}")
  endif()
  string(APPEND ninja "build ${stamp}: check ${src}${needs}\n  cmd = ${cmd}\n")
  list(APPEND all "${stamp}")
endforeach()
list(JOIN all " " all)
string(APPEND ninja "\nbuild all: phony ${all}\ndefault all\n")
file(WRITE "${OUT}" "${ninja}")
