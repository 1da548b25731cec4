# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)

if(PARLO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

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
