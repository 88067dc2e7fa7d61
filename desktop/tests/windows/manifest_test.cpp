// The shipped program carries its manifest: common controls 6 (the fallback window's and
// dialogs' look), per-monitor-v2 DPI awareness and UTF-8 as the process code page. Read from
// the built quillora.exe as Windows reads it, the resource RT_MANIFEST #1.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "quillora_version.h"

namespace {

TEST(ShippedProgram, CarriesItsManifest) {
    const std::filesystem::path program(QUILLORA_SHIPPED_SHELL_EXE);
    HMODULE exe = LoadLibraryExW(program.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << GetLastError();
    HRSRC resource = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr);
    HGLOBAL loaded = LoadResource(exe, resource);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    const std::string manifest(bytes, SizeofResource(exe, resource));
    FreeLibrary(exe);
    for (const char* needed : {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "PerMonitorV2",
                               "<activeCodePage", ">UTF-8</activeCodePage>", "processorArchitecture=\"amd64\"",
                               // The program's own version, four parts, from cmake/version.cmake.
                               "name=\"app.quillora.desktop\" version=\"" QUILLORA_VERSION ".0\""}) {
        EXPECT_NE(manifest.find(needed), std::string::npos) << needed << "\n" << manifest;
    }
}

}  // namespace
