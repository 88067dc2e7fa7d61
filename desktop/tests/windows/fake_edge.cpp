// Stands in for msedge.exe: records the command line it was started with (one line, UTF-8)
// in the file QUILLORA_FAKE_EDGE_LOG names, and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    wchar_t file[2048] = {};
    if (GetEnvironmentVariableW(L"QUILLORA_FAKE_EDGE_LOG", file, 2048) == 0) return 2;
    const wchar_t* line = GetCommandLineW();
    const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), n, nullptr, nullptr);
    FILE* out = _wfopen(file, L"ab");
    if (out == nullptr) return 3;
    std::fputs((utf8 + "\n").c_str(), out);
    std::fclose(out);
    return 0;
}
