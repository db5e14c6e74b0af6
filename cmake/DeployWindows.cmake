# Install-time script of quillara_deploy_windows() (cmake/Windows.cmake): copies Qt's plug-ins and
# every DLL that the installed programs, libraries and plug-ins import (directly or through each
# other) from the search folders into the install folder. DLLs found in none of the folders are
# Windows' own (KERNEL32.dll, USER32.dll, ...) and stay out.
#
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)

# Inputs: QUILLARA_DEPLOY_DIR, QUILLARA_DEPLOY_SEARCH (list of folders), QUILLARA_DEPLOY_QT_PLUGINS
# (Qt's plug-in folder), QUILLARA_DEPLOY_PLUGINS (plug-ins relative to it), QUILLARA_OBJDUMP.

# Qt looks for its plug-ins in folders beside the program (platforms/, styles/, ...).
foreach(plugin ${QUILLARA_DEPLOY_PLUGINS})
  if(EXISTS ${QUILLARA_DEPLOY_QT_PLUGINS}/${plugin})
    get_filename_component(sub ${plugin} DIRECTORY)
    file(COPY ${QUILLARA_DEPLOY_QT_PLUGINS}/${plugin} DESTINATION ${QUILLARA_DEPLOY_DIR}/${sub})
  endif()
endforeach()

file(GLOB_RECURSE pending ${QUILLARA_DEPLOY_DIR}/*.exe ${QUILLARA_DEPLOY_DIR}/*.dll)
set(seen)
while(pending)
  list(POP_FRONT pending binary)
  execute_process(COMMAND ${QUILLARA_OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read the imports of ${binary}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(line ${imports})
    string(REGEX REPLACE "DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${key})
    foreach(dir ${QUILLARA_DEPLOY_SEARCH})
      if(EXISTS ${dir}/${dll})
        if(NOT EXISTS ${QUILLARA_DEPLOY_DIR}/${dll})
          message(STATUS "Deploying: ${QUILLARA_DEPLOY_DIR}/${dll}")
          file(COPY ${dir}/${dll} DESTINATION ${QUILLARA_DEPLOY_DIR} FOLLOW_SYMLINK_CHAIN)
        endif()
        list(APPEND pending ${QUILLARA_DEPLOY_DIR}/${dll})
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
cmake_policy(POP)
