# The -posix flavour of the MinGW tool chain carries std::thread and friends,
# which GoogleTest expects.
set(CMAKE_C_COMPILER ${MX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One self-contained executable: no libgcc, libstdc++ or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
