# The reference libraries the bzip2, LZMA, xz and Zstandard decoders run on,
# as one target, mx_compression_libraries. Natively they are the system's
# (tools/setup-machine.sh installs their -dev packages). The Windows builds
# link them statically, built from Debian's sources by tools/windows-deps.sh
# into the machine's cache (one folder per tool chain and compiler);
# configuring a Windows build runs it, and it returns at once when that folder
# is complete.
add_library(mx_compression_libraries INTERFACE)
if(WIN32)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/windows-deps.sh ${MX_MINGW_PREFIX}
                  OUTPUT_VARIABLE MX_DEPS_DIR OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE MX_DEPS_RESULT)
  if(NOT MX_DEPS_RESULT EQUAL 0 OR NOT EXISTS ${MX_DEPS_DIR}/lib/libzstd.a)
    message(FATAL_ERROR "tools/windows-deps.sh ${MX_MINGW_PREFIX} failed")
  endif()
  target_include_directories(mx_compression_libraries SYSTEM INTERFACE ${MX_DEPS_DIR}/include)
  target_link_libraries(mx_compression_libraries INTERFACE ${MX_DEPS_DIR}/lib/libbz2.a ${MX_DEPS_DIR}/lib/liblzma.a
                                                           ${MX_DEPS_DIR}/lib/libzstd.a)
  # lzma.h declares its functions imported from a DLL unless told otherwise.
  target_compile_definitions(mx_compression_libraries INTERFACE LZMA_API_STATIC)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                       ${CMAKE_SOURCE_DIR}/tools/windows-deps.sh)
else()
  find_package(BZip2 REQUIRED)
  find_package(LibLZMA REQUIRED)
  find_path(MX_ZSTD_INCLUDE zstd.h REQUIRED)
  find_library(MX_ZSTD_LIBRARY zstd REQUIRED)
  target_include_directories(mx_compression_libraries SYSTEM INTERFACE ${MX_ZSTD_INCLUDE})
  target_link_libraries(mx_compression_libraries INTERFACE BZip2::BZip2 LibLZMA::LibLZMA ${MX_ZSTD_LIBRARY})
endif()
