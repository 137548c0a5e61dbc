# Writes a Ninja file that checks every unit of a build's
# compile_commands.json with -fsyntax-only: the same compiler and flags as the
# build, no object written, no link. A unit's stamp is touched when it passes,
# and its header dependencies are recorded, so a second run checks only what
# changed. Used by scripts/clang-syntax-check.sh.
#   cmake -DCOMMANDS=<compile_commands.json> -DOUT=<build.ninja> -P clang-syntax.cmake
if(NOT COMMANDS OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DCOMMANDS=<compile_commands.json> -DOUT=<file.ninja> -P clang-syntax.cmake")
endif()
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
get_filename_component(stamps "${OUT}" DIRECTORY)
# Ninja keeps its log and the recorded dependencies beside the stamps.
set(ninja "builddir = ${stamps}\n\nrule check\n  command = $cmd -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out\n")
string(APPEND ninja "  description = clang -fsyntax-only $in\n  deps = gcc\n  depfile = $out.d\n\n")
set(all "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  string(JSON command GET "${json}" ${i} command)
  # The moc output is generated code, and needs the moc step to have run.
  if(file MATCHES "_autogen/")
    continue()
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
  string(APPEND ninja "build ${stamp}: check ${src}\n  cmd = ${cmd}\n")
  list(APPEND all "${stamp}")
endforeach()
list(JOIN all " " all)
string(APPEND ninja "\nbuild all: phony ${all}\ndefault all\n")
file(WRITE "${OUT}" "${ninja}")
