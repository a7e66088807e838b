# zlib, libpng, libjpeg-turbo and libtiff with the codecs Debian's libtiff has (zstd, lzma, WebP,
# LERC, JBIG, libdeflate) for the Windows colorcli: the versions the Linux build links, from
# Debian's own source packages (scripts/debian-sources.sh), built static once per build tree.
# Imported targets: win_zlib, win_png, win_jpeg, win_tiff.
include(ExternalProject)

set(_src ${CMAKE_BINARY_DIR}/_deps/src)
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/debian-sources.sh ${_src} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "could not fetch the image libraries' Debian sources (scripts/debian-sources.sh)")
endif()

set(_prefix ${CMAKE_BINARY_DIR}/_deps/prefix)
set(_lib ${_prefix}/lib)
set(_common
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${_prefix}
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
    -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_FIND_ROOT_PATH=${_prefix}
    -Wno-dev)

# Only the static library: Debian's source leaves out the resource file the DLL needs.
ExternalProject_Add(ext_zlib
  SOURCE_DIR ${_src}/zlib
  CMAKE_ARGS ${_common}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zlibstatic
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${_lib} ${_prefix}/include
          COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/libzlibstatic.a ${_lib}/
          COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/zconf.h <SOURCE_DIR>/zlib.h ${_prefix}/include/
  BUILD_BYPRODUCTS ${_lib}/libzlibstatic.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

set(_zlib_args -DZLIB_INCLUDE_DIR=${_prefix}/include -DZLIB_LIBRARY=${_lib}/libzlibstatic.a)

ExternalProject_Add(ext_png
  SOURCE_DIR ${_src}/libpng1.6
  CMAKE_ARGS ${_common} ${_zlib_args} -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
             -DPNG_EXECUTABLES=OFF -Dld-version-script=OFF
  BUILD_BYPRODUCTS ${_lib}/libpng16.a
  DEPENDS ext_zlib
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# Without the assembler's SIMD paths: the C paths give the same bytes.
ExternalProject_Add(ext_jpeg
  SOURCE_DIR ${_src}/libjpeg-turbo
  CMAKE_ARGS ${_common} -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
             -DCMAKE_INSTALL_LIBDIR=${_lib}
  BUILD_BYPRODUCTS ${_lib}/libjpeg.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

ExternalProject_Add(ext_zstd
  SOURCE_DIR ${_src}/libzstd/build/cmake
  CMAKE_ARGS ${_common} -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON
             -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF -DCMAKE_INSTALL_LIBDIR=lib
  BUILD_BYPRODUCTS ${_lib}/libzstd.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# The library alone; the programs are not needed.
ExternalProject_Add(ext_lzma
  SOURCE_DIR ${_src}/xz-utils
  CMAKE_ARGS ${_common}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target liblzma
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${_lib} ${_prefix}/include/lzma
          COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/liblzma.a ${_lib}/
          COMMAND ${CMAKE_COMMAND} -E copy <SOURCE_DIR>/src/liblzma/api/lzma.h ${_prefix}/include/
          COMMAND ${CMAKE_COMMAND} -E copy_directory <SOURCE_DIR>/src/liblzma/api/lzma ${_prefix}/include/lzma
  BUILD_BYPRODUCTS ${_lib}/liblzma.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

ExternalProject_Add(ext_webp
  SOURCE_DIR ${_src}/libwebp
  CMAKE_ARGS ${_common} -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
             -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
             -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF
             -DWEBP_BUILD_EXTRAS=OFF -DCMAKE_INSTALL_LIBDIR=lib
  BUILD_BYPRODUCTS ${_lib}/libwebp.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

ExternalProject_Add(ext_lerc
  SOURCE_DIR ${_src}/lerc
  CMAKE_ARGS ${_common} -DCMAKE_INSTALL_LIBDIR=lib
  BUILD_BYPRODUCTS ${_lib}/libLerc.a
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# Neither has a CMake build in these versions: their library sources, built here.
add_library(win_jbig_build STATIC ${_src}/jbigkit/libjbig/jbig.c ${_src}/jbigkit/libjbig/jbig_ar.c)
file(GLOB _deflate_sources ${_src}/libdeflate/lib/*.c ${_src}/libdeflate/lib/x86/*.c)
add_library(win_deflate_build STATIC ${_deflate_sources})
target_include_directories(win_deflate_build PUBLIC ${_src}/libdeflate) # colorcli's PNG reader uses it too

# The codecs of Debian's libtiff; colorcli decides which compressions it takes.
ExternalProject_Add(ext_tiff
  SOURCE_DIR ${_src}/tiff
  CMAKE_ARGS ${_common} ${_zlib_args} -DJPEG_INCLUDE_DIR=${_prefix}/include -DJPEG_LIBRARY=${_lib}/libjpeg.a
             -DZSTD_INCLUDE_DIR=${_prefix}/include -DZSTD_LIBRARY=${_lib}/libzstd.a
             -DLIBLZMA_INCLUDE_DIR=${_prefix}/include -DLIBLZMA_LIBRARY=${_lib}/liblzma.a
             -DWebP_INCLUDE_DIR=${_prefix}/include -DWebP_LIBRARY=${_lib}/libwebp.a
             -DLERC_INCLUDE_DIR=${_prefix}/include -DLERC_LIBRARY=${_lib}/libLerc.a
             -DJBIG_INCLUDE_DIR=${_src}/jbigkit/libjbig -DJBIG_LIBRARY=$<TARGET_FILE:win_jbig_build>
             -DDeflate_INCLUDE_DIR=${_src}/libdeflate -DDeflate_LIBRARY=$<TARGET_FILE:win_deflate_build>
             -DCMAKE_C_FLAGS=-DLZMA_API_STATIC
             -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF
             -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Djbig=ON -Dlerc=ON -Dlzma=ON -Dzstd=ON -Dwebp=ON
             -Dlibdeflate=ON -Dld-version-script=OFF -DCMAKE_INSTALL_LIBDIR=lib
  BUILD_BYPRODUCTS ${_lib}/libtiff.a
  DEPENDS ext_zlib ext_jpeg ext_zstd ext_lzma ext_webp ext_lerc win_jbig_build win_deflate_build
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

file(MAKE_DIRECTORY ${_prefix}/include)
foreach(_t zlib png jpeg tiff)
  add_library(win_${_t} STATIC IMPORTED GLOBAL)
  add_dependencies(win_${_t} ext_${_t})
  set_target_properties(win_${_t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_prefix}/include)
endforeach()
set_target_properties(win_zlib PROPERTIES IMPORTED_LOCATION ${_lib}/libzlibstatic.a)
set_target_properties(win_png PROPERTIES IMPORTED_LOCATION ${_lib}/libpng16.a INTERFACE_LINK_LIBRARIES win_zlib)
set_target_properties(win_jpeg PROPERTIES IMPORTED_LOCATION ${_lib}/libjpeg.a)
set_target_properties(win_tiff PROPERTIES IMPORTED_LOCATION ${_lib}/libtiff.a
                      INTERFACE_LINK_LIBRARIES
                      "win_jpeg;${_lib}/libzstd.a;${_lib}/liblzma.a;${_lib}/libwebp.a;${_lib}/libLerc.a;win_jbig_build;win_deflate_build;win_zlib")
