# Windows builds. Cross-compiling from Linux (the `windows` preset), the Windows builds of Qt, PCRE2,
# SQLite and Tesseract (with Leptonica) come from the cached builds of scripts/build-qt-windows.sh,
# build-pcre2-windows.sh, build-sqlite-windows.sh and build-tesseract-windows.sh (made once per
# machine, keyed by version and configure line); on Windows itself they come from CMAKE_PREFIX_PATH (see README).
# Also provides quillara_deploy_windows(), the install step that lays out a folder that runs as it is.
include(CachedBuild)
if(CMAKE_CROSSCOMPILING)
  foreach(_dep qt pcre2 sqlite tesseract)
    quillara_cached_build(_prefix "${_dep} for Windows" build-${_dep}-windows.sh)
    string(TOUPPER ${_dep} _DEP)
    set(QUILLARA_${_DEP}_WINDOWS_PREFIX ${_prefix})
    message(STATUS "${_dep} for Windows: ${_prefix}")
    list(APPEND CMAKE_FIND_ROOT_PATH ${_prefix})
    list(APPEND CMAKE_PREFIX_PATH ${_prefix})
  endforeach()
  # pkg-config looks only at the cross-built PCRE2 and Tesseract, never at the build machine's
  # libraries.
  set(ENV{PKG_CONFIG_LIBDIR}
    "${QUILLARA_PCRE2_WINDOWS_PREFIX}/lib/pkgconfig:${QUILLARA_TESSERACT_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  # Qt's tools (moc, rcc, uic) are the build machine's (Debian's qt6-base-dev-tools); that Qt says
  # where it is installed.
  find_program(QUILLARA_HOST_QTPATHS NAMES qtpaths6 qtpaths REQUIRED)
  execute_process(COMMAND ${QUILLARA_HOST_QTPATHS} --query QT_HOST_PREFIX
    OUTPUT_VARIABLE _host_prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${QUILLARA_HOST_QTPATHS} --query QT_HOST_LIBS
    OUTPUT_VARIABLE _host_libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(QT_HOST_PATH ${_host_prefix} CACHE PATH "Qt installation whose tools the cross build runs")
  set(QT_HOST_PATH_CMAKE_DIR ${_host_libs}/cmake CACHE PATH "CMake packages of that Qt")
endif()

# quillara_deploy_windows(<targets...>): installs the programs and libraries into the install
# prefix and, beside them, every DLL they need (found by reading the import tables: Qt, PCRE2,
# llama.cpp and ggml, the MinGW runtime) and Qt's plug-ins (platform, styles, TLS, image formats).
function(quillara_deploy_windows)
  install(TARGETS ${ARGN} RUNTIME DESTINATION . LIBRARY DESTINATION . ARCHIVE EXCLUDE_FROM_ALL)
  # The screen text models the program uses (Korean, Japanese horizontal and vertical, English),
  # from the build machine's Debian packages, in tessdata/ beside the programs; the installer and
  # the zip carry the folder as it is.
  foreach(_model kor jpn jpn_vert eng)
    install(FILES /usr/share/tesseract-ocr/5/tessdata/${_model}.traineddata DESTINATION tessdata)
  endforeach()
  # ggml's backend modules (a package build's CPU variants) are loaded at run time, not imported.
  file(GLOB _ggml_modules ${LLAMA_PREFIX}/bin/ggml-cpu-*.dll ${LLAMA_PREFIX}/bin/ggml-vulkan*.dll)
  if(_ggml_modules)
    install(FILES ${_ggml_modules} DESTINATION .)
  endif()
  # The MinGW runtime's DLLs are where the compiler says they are (its own folder for libstdc++ and
  # libgcc, the target's library folder for winpthread), not at a path of one machine's.
  set(_runtime_dirs)
  foreach(_dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
      OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${_dll} is")
    endif()
    get_filename_component(_dir ${_path} DIRECTORY)
    get_filename_component(_dir ${_dir} REALPATH)
    list(APPEND _runtime_dirs ${_dir})
  endforeach()
  set(_search ${CMAKE_BINARY_DIR}/bin ${QUILLARA_QT_WINDOWS_PREFIX}/bin ${QUILLARA_PCRE2_WINDOWS_PREFIX}/bin
    ${QUILLARA_TESSERACT_WINDOWS_PREFIX}/bin
    ${LLAMA_PREFIX}/bin ${_runtime_dirs})
  set(_plugins
    platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll
    tls/qcertonlybackend.dll imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll
    networkinformation/qnetworklistmanager.dll)
  find_program(QUILLARA_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
  install(CODE "
    set(QUILLARA_DEPLOY_DIR \"\${CMAKE_INSTALL_PREFIX}\")
    set(QUILLARA_DEPLOY_SEARCH \"${_search}\")
    set(QUILLARA_DEPLOY_QT_PLUGINS \"${QUILLARA_QT_WINDOWS_PREFIX}/plugins\")
    set(QUILLARA_DEPLOY_PLUGINS \"${_plugins}\")
    set(QUILLARA_OBJDUMP \"${QUILLARA_OBJDUMP}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/DeployWindows.cmake\")")
endfunction()
