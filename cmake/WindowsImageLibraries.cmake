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

# One library's build: configured with the common arguments and `ARGS`,
# installed into the shared prefix; `LIBRARIES` are the archives it makes.
function(quillantrix_windows_library name source)
  cmake_parse_arguments(LIB "" "" "DEPENDS;ARGS;LIBRARIES" ${ARGN})
  list(TRANSFORM LIB_LIBRARIES PREPEND "${WIN_IMAGE_PREFIX}/lib/")
  ExternalProject_Add(${name}
    SOURCE_DIR "${source}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/image-libs-build/${name}"
    DEPENDS ${LIB_DEPENDS}
    CMAKE_ARGS ${WIN_IMAGE_COMMON_ARGS} ${LIB_ARGS}
    BUILD_BYPRODUCTS ${LIB_LIBRARIES}
    UPDATE_COMMAND "" INSTALL_DIR "${WIN_IMAGE_PREFIX}")
endfunction()

# Its install rules take a relative library folder as relative to its build
# folder.
quillantrix_windows_library(win_libjpeg "${JPEG_SOURCE}" LIBRARIES libjpeg.a
  ARGS -DCMAKE_INSTALL_LIBDIR=${WIN_IMAGE_PREFIX}/lib -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
       -DWITH_SIMD=${JPEG_SIMD} -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF -DCMAKE_ASM_NASM_COMPILER=${QUILLANTRIX_NASM})

quillantrix_windows_library(win_libpng "${PNG_SOURCE}" LIBRARIES libpng16.a
  ARGS -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
       -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON)

# Codecs the Linux package has and this build leaves out (ZSTD, LZMA, WebP,
# JBIG, LERC, libdeflate) are refused with the library's own message.
quillantrix_windows_library(win_libtiff "${TIFF_SOURCE}" DEPENDS win_libjpeg LIBRARIES libtiff.a
  ARGS -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF
       -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Dpixarlog=ON -Dlzw=ON -Dpackbits=ON
       -Dlibdeflate=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF -Djpeg12=OFF
       -DJPEG_INCLUDE_DIR=${WIN_IMAGE_PREFIX}/include -DJPEG_LIBRARY=${WIN_IMAGE_PREFIX}/lib/libjpeg.a
       -DCMAKE_DISABLE_FIND_PACKAGE_Deflate=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZSTD=ON
       -DCMAKE_DISABLE_FIND_PACKAGE_LibLZMA=ON -DCMAKE_DISABLE_FIND_PACKAGE_WebP=ON
       -DCMAKE_DISABLE_FIND_PACKAGE_JBIG=ON -DCMAKE_DISABLE_FIND_PACKAGE_LERC=ON
       -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON)

# Debian's expat patches test XML_DTD for the value 1 that its own build
# gives it; the CMake build defines it empty. exiv2 reads XMP without a DTD.
quillantrix_windows_library(win_expat "${EXPAT_SOURCE}/expat" LIBRARIES libexpat.a
  ARGS -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF
       -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DTD=OFF)

quillantrix_windows_library(win_exiv2 "${EXIV2_SOURCE}" DEPENDS win_expat LIBRARIES libexiv2.a libexiv2-xmp.a
  ARGS -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_PNG=ON -DEXIV2_ENABLE_NLS=OFF -DEXIV2_ENABLE_PRINTUCS2=OFF
       -DEXIV2_ENABLE_LENSDATA=OFF -DEXIV2_ENABLE_VIDEO=OFF -DEXIV2_ENABLE_WEBREADY=OFF
       -DEXIV2_ENABLE_CURL=OFF -DEXIV2_ENABLE_SSH=OFF -DEXIV2_ENABLE_BMFF=OFF
       -DEXIV2_ENABLE_DYNAMIC_RUNTIME=OFF -DEXIV2_ENABLE_WIN_UNICODE=OFF
       -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF -DEXIV2_BUILD_UNIT_TESTS=OFF
       -DEXIV2_BUILD_DOC=OFF -DEXIV2_TEAM_WARNINGS_AS_ERRORS=OFF
       -DEXPAT_LIBRARY=${WIN_IMAGE_PREFIX}/lib/libexpat.a -DEXPAT_INCLUDE_DIR=${WIN_IMAGE_PREFIX}/include
       -DCMAKE_DISABLE_FIND_PACKAGE_Iconv=ON)

# An installed archive as an imported library, made after `built`, linking
# `LINK` and defining `DEFINITIONS` in its users.
function(quillantrix_windows_import target archive built)
  cmake_parse_arguments(IMPORT "" "" "LINK;DEFINITIONS" ${ARGN})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${WIN_IMAGE_PREFIX}/lib/${archive}"
                        INTERFACE_INCLUDE_DIRECTORIES "${WIN_IMAGE_PREFIX}/include"
                        INTERFACE_LINK_LIBRARIES "${IMPORT_LINK}"
                        INTERFACE_COMPILE_DEFINITIONS "${IMPORT_DEFINITIONS}")
  add_dependencies(${target} ${built})
endfunction()

add_library(WinImage::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(WinImage::ZLIB PROPERTIES IMPORTED_LOCATION "${QUILLANTRIX_MINGW_ZLIB}")
quillantrix_windows_import(WinImage::JPEG libjpeg.a win_libjpeg)
quillantrix_windows_import(WinImage::PNG libpng16.a win_libpng LINK WinImage::ZLIB)
quillantrix_windows_import(WinImage::TIFF libtiff.a win_libtiff LINK WinImage::JPEG WinImage::ZLIB)
quillantrix_windows_import(WinImage::EXPAT libexpat.a win_expat)
quillantrix_windows_import(WinImage::EXIV2_XMP libexiv2-xmp.a win_exiv2 LINK WinImage::EXPAT)
quillantrix_windows_import(WinImage::EXIV2 libexiv2.a win_exiv2 DEFINITIONS exiv2lib_STATIC
                           LINK WinImage::EXIV2_XMP WinImage::ZLIB psapi ws2_32 shell32)
