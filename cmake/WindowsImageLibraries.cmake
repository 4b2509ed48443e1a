# libjpeg-turbo, libpng, libtiff and exiv2 (with expat) for the Windows
# build, compiled here with mingw-w64 from Debian's sources
# (tools/fetch-windows-image-sources.sh fetches them; Debian has no Windows
# builds of them) and linked statically, with zlib from Debian's
# libz-mingw-w64-dev. The same versions as the Linux build's packages: both
# builds decode every file to the same pixels and carry the same metadata.
#
# Defines the imported targets WinImage::JPEG, WinImage::PNG, WinImage::TIFF
# and WinImage::EXIV2.
include(ExternalProject)

set(QUILLANTRIX_WINDOWS_SOURCES "${PROJECT_SOURCE_DIR}/build/windows-sources" CACHE PATH
    "Folder of the Debian sources of libjpeg-turbo, libpng and libtiff for the Windows build")

function(quillantrix_windows_source package out)
  set(marker "${QUILLANTRIX_WINDOWS_SOURCES}/${package}.dir")
  if(EXISTS "${marker}")
    file(STRINGS "${marker}" folder LIMIT_COUNT 1)
  endif()
  if(NOT folder OR NOT IS_DIRECTORY "${QUILLANTRIX_WINDOWS_SOURCES}/${folder}")
    message(FATAL_ERROR "The sources of ${package} for the Windows build are missing from "
                        "${QUILLANTRIX_WINDOWS_SOURCES}: run tools/fetch-windows-image-sources.sh")
  endif()
  set(${out} "${QUILLANTRIX_WINDOWS_SOURCES}/${folder}" PARENT_SCOPE)
endfunction()

quillantrix_windows_source(libjpeg-turbo JPEG_SOURCE)
quillantrix_windows_source(libpng1.6 PNG_SOURCE)
quillantrix_windows_source(tiff TIFF_SOURCE)
quillantrix_windows_source(expat EXPAT_SOURCE)
quillantrix_windows_source(exiv2 EXIV2_SOURCE)

find_file(QUILLANTRIX_MINGW_ZLIB libz.a PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH)
find_path(QUILLANTRIX_MINGW_ZLIB_INCLUDE zlib.h PATHS /usr/x86_64-w64-mingw32/include NO_DEFAULT_PATH)
if(NOT QUILLANTRIX_MINGW_ZLIB OR NOT QUILLANTRIX_MINGW_ZLIB_INCLUDE)
  message(FATAL_ERROR "zlib for mingw-w64 is missing: install libz-mingw-w64-dev")
endif()

set(WIN_IMAGE_PREFIX "${CMAKE_BINARY_DIR}/image-libs")
file(MAKE_DIRECTORY "${WIN_IMAGE_PREFIX}/include")
set(WIN_IMAGE_COMMON_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${WIN_IMAGE_PREFIX}
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DBUILD_SHARED_LIBS=OFF
    -DZLIB_LIBRARY=${QUILLANTRIX_MINGW_ZLIB}
    -DZLIB_INCLUDE_DIR=${QUILLANTRIX_MINGW_ZLIB_INCLUDE})

# The SIMD code needs nasm; without it the portable code gives the same
# pixels (the default integer transform is exact either way), only slower.
find_program(QUILLANTRIX_NASM nasm)
if(QUILLANTRIX_NASM)
  set(JPEG_SIMD ON)
else()
  set(JPEG_SIMD OFF)
endif()

ExternalProject_Add(win_libjpeg
  SOURCE_DIR "${JPEG_SOURCE}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/jpeg"
  # Its install rules take a relative library folder as relative to its
  # build folder.
  CMAKE_ARGS ${WIN_IMAGE_COMMON_ARGS} -DCMAKE_INSTALL_LIBDIR=${WIN_IMAGE_PREFIX}/lib -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
             -DWITH_SIMD=${JPEG_SIMD} -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF
             -DCMAKE_ASM_NASM_COMPILER=${QUILLANTRIX_NASM}
  BUILD_BYPRODUCTS "${WIN_IMAGE_PREFIX}/lib/libjpeg.a"
  UPDATE_COMMAND "" INSTALL_DIR "${WIN_IMAGE_PREFIX}")

ExternalProject_Add(win_libpng
  SOURCE_DIR "${PNG_SOURCE}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/png"
  CMAKE_ARGS ${WIN_IMAGE_COMMON_ARGS} -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
             -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
  BUILD_BYPRODUCTS "${WIN_IMAGE_PREFIX}/lib/libpng16.a"
  UPDATE_COMMAND "" INSTALL_DIR "${WIN_IMAGE_PREFIX}")

# Codecs the Linux package has and this build leaves out (ZSTD, LZMA, WebP,
# JBIG, LERC, libdeflate) are refused with the library's own message.
ExternalProject_Add(win_libtiff
  SOURCE_DIR "${TIFF_SOURCE}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/tiff"
  DEPENDS win_libjpeg
  CMAKE_ARGS ${WIN_IMAGE_COMMON_ARGS}
             -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF
             -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Dpixarlog=ON -Dlzw=ON -Dpackbits=ON
             -Dlibdeflate=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF -Djpeg12=OFF
             -DJPEG_INCLUDE_DIR=${WIN_IMAGE_PREFIX}/include
             -DJPEG_LIBRARY=${WIN_IMAGE_PREFIX}/lib/libjpeg.a
             -DCMAKE_DISABLE_FIND_PACKAGE_Deflate=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZSTD=ON
             -DCMAKE_DISABLE_FIND_PACKAGE_LibLZMA=ON -DCMAKE_DISABLE_FIND_PACKAGE_WebP=ON
             -DCMAKE_DISABLE_FIND_PACKAGE_JBIG=ON -DCMAKE_DISABLE_FIND_PACKAGE_LERC=ON
             -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON
  BUILD_BYPRODUCTS "${WIN_IMAGE_PREFIX}/lib/libtiff.a"
  UPDATE_COMMAND "" INSTALL_DIR "${WIN_IMAGE_PREFIX}")

# Debian's expat patches test XML_DTD for the value 1 that its own build
# gives it; the CMake build defines it empty. exiv2 reads XMP without a DTD.
ExternalProject_Add(win_expat
  SOURCE_DIR "${EXPAT_SOURCE}/expat"
  BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/expat"
  CMAKE_ARGS ${WIN_IMAGE_COMMON_ARGS} -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF
             -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
             -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DTD=OFF
  BUILD_BYPRODUCTS "${WIN_IMAGE_PREFIX}/lib/libexpat.a"
  UPDATE_COMMAND "" INSTALL_DIR "${WIN_IMAGE_PREFIX}")

ExternalProject_Add(win_exiv2
  SOURCE_DIR "${EXIV2_SOURCE}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/exiv2"
  DEPENDS win_expat
  CMAKE_ARGS ${WIN_IMAGE_COMMON_ARGS}
             -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_PNG=ON -DEXIV2_ENABLE_NLS=OFF -DEXIV2_ENABLE_PRINTUCS2=OFF
             -DEXIV2_ENABLE_LENSDATA=OFF -DEXIV2_ENABLE_VIDEO=OFF -DEXIV2_ENABLE_WEBREADY=OFF
             -DEXIV2_ENABLE_CURL=OFF -DEXIV2_ENABLE_SSH=OFF -DEXIV2_ENABLE_BMFF=OFF
             -DEXIV2_ENABLE_DYNAMIC_RUNTIME=OFF -DEXIV2_ENABLE_WIN_UNICODE=OFF
             -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF -DEXIV2_BUILD_UNIT_TESTS=OFF
             -DEXIV2_BUILD_DOC=OFF -DEXIV2_TEAM_WARNINGS_AS_ERRORS=OFF
             -DEXPAT_LIBRARY=${WIN_IMAGE_PREFIX}/lib/libexpat.a -DEXPAT_INCLUDE_DIR=${WIN_IMAGE_PREFIX}/include
             -DCMAKE_DISABLE_FIND_PACKAGE_Iconv=ON
  BUILD_BYPRODUCTS "${WIN_IMAGE_PREFIX}/lib/libexiv2.a" "${WIN_IMAGE_PREFIX}/lib/libexiv2-xmp.a"
  UPDATE_COMMAND "" INSTALL_DIR "${WIN_IMAGE_PREFIX}")

add_library(WinImage::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::ZLIB PROPERTIES IMPORTED_LOCATION "${QUILLANTRIX_MINGW_ZLIB}")

add_library(WinImage::JPEG STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::JPEG PROPERTIES IMPORTED_LOCATION "${WIN_IMAGE_PREFIX}/lib/libjpeg.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${WIN_IMAGE_PREFIX}/include")
add_dependencies(WinImage::JPEG win_libjpeg)

add_library(WinImage::PNG STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::PNG PROPERTIES IMPORTED_LOCATION "${WIN_IMAGE_PREFIX}/lib/libpng16.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${WIN_IMAGE_PREFIX}/include"
                      INTERFACE_LINK_LIBRARIES WinImage::ZLIB)
add_dependencies(WinImage::PNG win_libpng)

add_library(WinImage::TIFF STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::TIFF PROPERTIES IMPORTED_LOCATION "${WIN_IMAGE_PREFIX}/lib/libtiff.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${WIN_IMAGE_PREFIX}/include"
                      INTERFACE_LINK_LIBRARIES "WinImage::JPEG;WinImage::ZLIB")
add_dependencies(WinImage::TIFF win_libtiff)

add_library(WinImage::EXPAT STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::EXPAT PROPERTIES IMPORTED_LOCATION "${WIN_IMAGE_PREFIX}/lib/libexpat.a")
add_dependencies(WinImage::EXPAT win_expat)

add_library(WinImage::EXIV2_XMP STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::EXIV2_XMP PROPERTIES IMPORTED_LOCATION "${WIN_IMAGE_PREFIX}/lib/libexiv2-xmp.a"
                      INTERFACE_LINK_LIBRARIES WinImage::EXPAT)
add_dependencies(WinImage::EXIV2_XMP win_exiv2)

add_library(WinImage::EXIV2 STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::EXIV2 PROPERTIES IMPORTED_LOCATION "${WIN_IMAGE_PREFIX}/lib/libexiv2.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${WIN_IMAGE_PREFIX}/include"
                      INTERFACE_COMPILE_DEFINITIONS exiv2lib_STATIC
                      INTERFACE_LINK_LIBRARIES "WinImage::EXIV2_XMP;WinImage::ZLIB;psapi;ws2_32;shell32")
add_dependencies(WinImage::EXIV2 win_exiv2)
