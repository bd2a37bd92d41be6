# Warnings for every target of the project; CI turns them into errors.
option(SCRIVA_WERROR "Treat warnings as errors" OFF)

function(scriva_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wnull-dereference)
  if(SCRIVA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# add_subdirectory() for each listed folder that exists, so that subsystems
# can arrive one at a time.
macro(scriva_add_present_subdirectories)
  foreach(_dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endmacro()
