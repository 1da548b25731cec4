# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)

if(PARLO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Sources are compiled in batches: the Qt and library headers they share are read
# once a batch rather than once a file.
# A batch includes its sources, so GCC would take every type of theirs that lives
# in an unnamed namespace for one declared in a header.
set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile the sources of each target in batches")
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ParloBatches.cmake)

# The default build type keeps line tables and function names, which backtraces
# and sanitizer reports need, and leaves out the variables and types that make up
# most of the debug information: compiling and linking get much faster.
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

# The fastest linker that is installed, else the compiler's default.
include(CheckLinkerFlag)
foreach(linker mold lld)
  check_linker_flag(CXX -fuse-ld=${linker} PARLO_LINKER_${linker})
  if(PARLO_LINKER_${linker})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()
