# Test and tool libraries. The Linux build takes them from the system; the
# Windows cross build compiles GoogleTest from its Debian sources and uses
# the header-only libraries from the system include folder.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Header-only libraries live in /usr/include, which the cross compiler
  # does not search by itself; expose only the ones we use.
  set(QUILLANTRIX_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
  file(MAKE_DIRECTORY ${QUILLANTRIX_HEADER_ONLY_DIR})
  foreach(dir boost CLI nlohmann)
    if(EXISTS /usr/include/${dir} AND NOT EXISTS ${QUILLANTRIX_HEADER_ONLY_DIR}/${dir})
      file(CREATE_LINK /usr/include/${dir} ${QUILLANTRIX_HEADER_ONLY_DIR}/${dir} SYMBOLIC)
    endif()
  endforeach()
  add_library(header_only INTERFACE)
  target_include_directories(header_only SYSTEM INTERFACE ${QUILLANTRIX_HEADER_ONLY_DIR})
else()
  find_package(GTest REQUIRED)
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json CONFIG REQUIRED)
  add_library(header_only INTERFACE)
  target_link_libraries(header_only INTERFACE Boost::headers CLI11::CLI11 nlohmann_json::nlohmann_json)
endif()
