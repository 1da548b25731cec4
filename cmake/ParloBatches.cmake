# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles each target's sources in batches of eight, as CMake's unity builds do, but
# with batch files that name their sources by relative paths: the files are then the
# same in every clone and tree, so the compiler cache shares them too (CMake's own
# batches name absolute paths).
# A target whose UNITY_BUILD property is on is batched once every directory has been
# read, when the sources generated for it are known; the property is then turned off
# so that CMake does not batch it again.

set(PARLO_BATCH_SIZE 8)

# Sources with settings of their own are compiled alone.
function(parlo_batchable_source target path out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT path MATCHES "\\.(cpp|cxx|cc)$")
    return()
  endif()
  foreach(property HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_DEFINITIONS
                   COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(parlo_batch_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batch_dir ${binary_dir}/CMakeFiles/${target}.dir/Batch)
  # Absolute paths: a relative one would be taken as relative to the top directory.
  set(batched)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    if(IS_ABSOLUTE ${source})
      set(path ${source})
    elseif(EXISTS ${source_dir}/${source})
      set(path ${source_dir}/${source})
    else()
      set(path ${binary_dir}/${source})
    endif()
    parlo_batchable_source(${target} ${path} batchable)
    if(batchable)
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    return()
  endif()

  set(index 0)
  set(in_batch 0)
  set(content "")
  set(batch_files)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative ${batch_dir} ${path})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL PARLO_BATCH_SIZE)
      list(APPEND batch_files ${batch_dir}/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
      math(EXPR index "${index} + 1")
      set(in_batch 0)
      set(content "")
    endif()
  endforeach()
  if(in_batch GREATER 0)
    list(APPEND batch_files ${batch_dir}/batch_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
  endif()

  # The sources stay in the target (for their generation and the IDE) but compile
  # only inside their batch.
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch_files})
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()

function(parlo_batch_targets_in directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity AND type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      parlo_batch_target(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    parlo_batch_targets_in(${subdirectory})
  endforeach()
endfunction()

if(CMAKE_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL parlo_batch_targets_in ${CMAKE_SOURCE_DIR})
endif()
