# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles through ccache where it is installed. The settings travel with the
# command rather than living in the user's ccache.conf, so that every tree and
# every clone, in any folder and on any machine, shares hits: paths below the
# source root are hashed relative to the build folder, the build folder's own
# name is left out, and the precompiled headers are cacheable.
find_program(PARLO_CCACHE ccache)
if(PARLO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  get_filename_component(parlo_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${parlo_source_root}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${PARLO_CCACHE})
endif()
