# Included by desktop/CMakeLists.txt for the Windows build (see cmake/mingw-w64-x86_64.cmake).
set(_win32 ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/win32)

add_library(quillora_shell STATIC
  ${QUILLORA_SHELL_SOURCES}
  ${_win32}/child_process.cpp
  ${_win32}/log_file.cpp
  ${_win32}/loopback_tcp.cpp
  ${_win32}/preferred_languages.cpp
  ${_win32}/program_location.cpp
  ${_win32}/random_bytes.cpp
  ${_win32}/win_error.cpp)
target_include_directories(quillora_shell PUBLIC src ${QUILLORA_VERSION_DIR})
target_link_libraries(quillora_shell PUBLIC nlohmann_json::nlohmann_json Threads::Threads ws2_32 bcrypt)
target_compile_options(quillora_shell PRIVATE -Wall -Wextra)

add_library(quillora_win32 STATIC
  ${_win32}/browser_launch.cpp
  ${_win32}/close_messages.cpp
  ${_win32}/fallback_window.cpp
  ${_win32}/open_app_window.cpp
  ${_win32}/webview2_host.cpp
  ${_win32}/webview2_loader.cpp
  ${_win32}/webview2_runtime.cpp
  ${_win32}/win32_backend.cpp
  ${_win32}/win32_menu.cpp)
target_link_libraries(quillora_win32 PUBLIC quillora_shell ole32 shell32 comctl32 urlmon uuid advapi32)
target_compile_options(quillora_win32 PRIVATE -Wall -Wextra)

set(QUILLORA_ICON ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon.ico)
# The manifest carries the version (four parts, as Windows reads it).
set(QUILLORA_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/quillora.manifest)
configure_file(${_win32}/quillora.manifest.in ${QUILLORA_MANIFEST} @ONLY)
configure_file(${_win32}/quillora.rc.in ${CMAKE_CURRENT_BINARY_DIR}/quillora.rc @ONLY)
add_executable(quillora WIN32 ${_win32}/main.cpp ${_win32}/dialogs_shown.cpp ${_win32}/creation_deadline_fixed.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/quillora.rc)
target_link_libraries(quillora PRIVATE quillora_win32)
target_link_options(quillora PRIVATE -municode)

if(QUILLORA_BUILD_TESTS)
  add_subdirectory(tests/windows)
endif()
