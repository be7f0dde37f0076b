# Checks that every source the build compiles in a batch also compiles on its own, as a build without batches
# (the sanitizer build, a quick edit loop) compiles it: a source that uses what only an earlier file of its
# batch includes fails here. Every other source, and the first of each batch, which sees nothing before it,
# the build itself compiles alone.
# Each source is only parsed (-fsyntax-only), with its batch's own command, through a Ninja file of its own:
# the sources are checked in parallel, and a source is checked again only when it or a header it reads changed.
# The compiler cache keeps each parse's outcome by the source, the headers it read and the command, so another
# checkout, or a fresh clone on the same machine, parses only what no check has passed before.
# Usage: cmake -DBUILD=<build folder> -DSOURCE=<source root> [-DJOBS=<n>] -P CompileAlone.cmake
cmake_minimum_required(VERSION 3.25)

set(check_folder ${BUILD}/compile-alone)
file(READ ${BUILD}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")

# Ninja reads "$" as its escape; in paths also " " and ":".
function(ninja_escape_path out path)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE " " "$ " path "${path}")
  string(REPLACE ":" "$:" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(ninja "rule parse\n  command = $compile -fsyntax-only -MD -MF $out.d -MT $out && touch $out\n")
string(APPEND ninja "  depfile = $out.d\n  deps = gcc\n  description = $source\n")
find_program(ccache ccache)
set(sources 0)
set(proven 0)
foreach(index RANGE ${last})
  string(JSON batch GET "${commands}" ${index} file)
  string(FIND "${batch}" "${BUILD}/unity/" at)
  if(NOT at EQUAL 0)
    continue()
  endif()
  string(JSON command GET "${commands}" ${index} command)
  # The batch's object and its batch-only warning switch go; the batch itself is replaced by each of its files.
  string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
  string(REPLACE " -Wno-subobject-linkage" "" command "${command}")
  string(REPLACE "$" "$$" command "${command}")
  if(ccache)
    string(PREPEND command "${ccache} ")
  endif()
  file(STRINGS ${batch} includes REGEX "^#include \"")
  # The batch's first file was compiled as it is alone.
  list(POP_FRONT includes)
  math(EXPR proven "${proven} + 1")
  foreach(include ${includes})
    string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" relative "${include}")
    string(REPLACE "${batch}" "${SOURCE}/${relative}" alone "${command}")
    ninja_escape_path(stamp "${check_folder}/${relative}.ok")
    ninja_escape_path(input "${SOURCE}/${relative}")
    string(APPEND ninja "build ${stamp}: parse ${input}\n  compile = ${alone}\n  source = ${relative}\n")
    math(EXPR sources "${sources} + 1")
  endforeach()
endforeach()

file(WRITE ${check_folder}/build.ninja "${ninja}")
if(JOBS)
  set(jobs ${JOBS})
else()
  execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
message(STATUS "Parsing ${sources} sources of batches on their own, ${jobs} at a time (the first of each of "
               "${proven} batches was compiled alone by the build)")
execute_process(COMMAND ninja -C ${check_folder} -k 0 -j ${jobs} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "A source above does not compile on its own: it uses what only another file of its batch "
                      "includes. Include what it uses.")
endif()
