# The libraries of the Windows build, under the target names the Linux build gets from its
# packages. scripts/build-windows fills QUILLORA_WIN_DEPS (default build-win/deps) first:
#   sqlite/      sqlite3.c and sqlite3.h, the amalgamation shipped in an npm package
#   include/     nlohmann/ (Debian's headers)
#   boost/       a folder whose only entry links to Debian's /usr/include/boost (libboost-dev):
#                Beast and Asio are header-only, and the rest of /usr/include stays unseen
#   zip/         static libzip and zlib built from Debian's source packages
set(QUILLORA_WIN_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH "Third-party sources for the Windows build")
foreach(_needed sqlite/sqlite3.c include/nlohmann/json.hpp boost/boost/version.hpp zip/lib/libzip.a zip/lib/libz.a)
  if(NOT EXISTS ${QUILLORA_WIN_DEPS}/${_needed})
    message(FATAL_ERROR "${QUILLORA_WIN_DEPS}/${_needed} is missing: run scripts/build-windows")
  endif()
endforeach()

add_library(quillora_sqlite3 STATIC ${QUILLORA_WIN_DEPS}/sqlite/sqlite3.c)
target_include_directories(quillora_sqlite3 SYSTEM PUBLIC ${QUILLORA_WIN_DEPS}/sqlite)
target_compile_definitions(quillora_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
  # The manuscript search index is an FTS5 table; the amalgamation leaves FTS5 out by default.
  SQLITE_ENABLE_FTS5)
target_compile_options(quillora_sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS quillora_sqlite3)

add_library(quillora_json INTERFACE)
target_include_directories(quillora_json SYSTEM INTERFACE ${QUILLORA_WIN_DEPS}/include)
add_library(nlohmann_json::nlohmann_json ALIAS quillora_json)

add_library(quillora_boost INTERFACE)
target_include_directories(quillora_boost SYSTEM INTERFACE ${QUILLORA_WIN_DEPS}/boost)
add_library(Boost::headers ALIAS quillora_boost)

add_library(quillora_zip INTERFACE)
target_include_directories(quillora_zip SYSTEM INTERFACE ${QUILLORA_WIN_DEPS}/zip/include)
# zip.h marks its functions dllimport unless told the library is linked statically.
target_compile_definitions(quillora_zip INTERFACE ZIP_STATIC)
target_link_libraries(quillora_zip INTERFACE ${QUILLORA_WIN_DEPS}/zip/lib/libzip.a ${QUILLORA_WIN_DEPS}/zip/lib/libz.a advapi32)
add_library(PkgConfig::LIBZIP ALIAS quillora_zip)

# expat (DOCX import): a static library from Debian's source package, built by
# scripts/build-windows into expat/.
if(NOT EXISTS ${QUILLORA_WIN_DEPS}/expat/lib/libexpat.a)
  message(FATAL_ERROR "${QUILLORA_WIN_DEPS}/expat/lib/libexpat.a is missing: run scripts/build-windows")
endif()
add_library(quillora_expat INTERFACE)
target_include_directories(quillora_expat SYSTEM INTERFACE ${QUILLORA_WIN_DEPS}/expat/include)
# expat.h marks its functions dllimport unless told the library is linked statically.
target_compile_definitions(quillora_expat INTERFACE XML_STATIC)
target_link_libraries(quillora_expat INTERFACE ${QUILLORA_WIN_DEPS}/expat/lib/libexpat.a)
add_library(EXPAT::EXPAT ALIAS quillora_expat)

if(QUILLORA_BUILD_TESTS)
  # Debian's libgtest-dev ships the sources; build them with the cross compiler.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
