# Builds the 64-bit parts the installer ships (Color64.exe, Tintgate64.8bf) and the 64-bit host for
# its test in the 64-bit build tree, configuring that tree first when it is new.
#   cmake -DSOURCE=<repository> -DBINARY=<win64 build folder> -P build64.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -G Ninja -S ${SOURCE} -B ${BINARY} -DCMAKE_BUILD_TYPE=Release
                          -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw-x86_64.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "installer: the 64-bit build tree ${BINARY} cannot be configured")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --parallel 8 --target Color Tintgate filterhost
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installer: the 64-bit parts did not build in ${BINARY}")
endif()
