# Runs at install time (see deploy.cmake): copies into the install prefix every
# DLL that the installed programs, libraries and plug-ins import, apart from
# Windows' own, then strips the copies' symbols (the C++ runtime alone carries
# some 20 MB of them).
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
file(GLOB_RECURSE _binaries "${_prefix}/*.exe" "${_prefix}/*.dll")
list(APPEND _binaries "${_prefix}/data/app.so")

# The DLLs that may be deployed, by lower-case name: Windows ignores case.
foreach(_dir IN LISTS SCRIVA_DEPLOY_SEARCH_DIRS)
  file(GLOB _dlls "${_dir}/*.dll")
  foreach(_dll IN LISTS _dlls)
    get_filename_component(_name "${_dll}" NAME)
    string(TOLOWER "${_name}" _key)
    if(NOT DEFINED _path_${_key})
      set(_path_${_key} "${_dll}")
    endif()
  endforeach()
endforeach()

if(SCRIVA_DEPLOY_OBJDUMP)
  # Cross-built: walk the import tables with the cross objdump.
  set(_queue ${_binaries})
  set(_seen)
  while(_queue)
    list(POP_FRONT _queue _binary)
    execute_process(COMMAND "${SCRIVA_DEPLOY_OBJDUMP}" -p "${_binary}"
      OUTPUT_VARIABLE _headers COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" _imports "${_headers}")
    foreach(_import IN LISTS _imports)
      string(REGEX REPLACE "^DLL Name: " "" _name "${_import}")
      string(TOLOWER "${_name}" _key)
      if(_key IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_key})
      if(EXISTS "${_prefix}/${_name}")
        continue()
      elseif(DEFINED _path_${_key})
        file(INSTALL "${_path_${_key}}" DESTINATION "${_prefix}")
        list(APPEND _queue "${_path_${_key}}")
      elseif(_key MATCHES "^(qt6|lib)")
        # Anything else is Windows' own.
        message(FATAL_ERROR "deploy: ${_name} is imported but not found in ${SCRIVA_DEPLOY_SEARCH_DIRS}")
      endif()
    endforeach()
  endwhile()
else()
  file(GET_RUNTIME_DEPENDENCIES
    LIBRARIES ${_binaries}
    DIRECTORIES "${_prefix}" ${SCRIVA_DEPLOY_SEARCH_DIRS}
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[Ss]ystem32"
    RESOLVED_DEPENDENCIES_VAR _found)
  foreach(_dll IN LISTS _found)
    string(FIND "${_dll}" "${_prefix}/" _inside)
    if(NOT _inside EQUAL 0)
      file(INSTALL "${_dll}" DESTINATION "${_prefix}")
    endif()
  endforeach()
endif()

if(SCRIVA_DEPLOY_STRIP)
  file(GLOB_RECURSE _binaries "${_prefix}/*.exe" "${_prefix}/*.dll")
  foreach(_binary IN LISTS _binaries)
    execute_process(COMMAND "${SCRIVA_DEPLOY_STRIP}" --strip-unneeded "${_binary}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
cmake_policy(POP)
