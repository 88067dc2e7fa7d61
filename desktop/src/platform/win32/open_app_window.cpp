#include "platform/win32/open_app_window.h"

#include <cwchar>

namespace quillora::win32 {
namespace {

struct Search {
    std::initializer_list<const wchar_t*> classes;
    DWORD own_process;
    HWND found = nullptr;
};

BOOL CALLBACK consider(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // This process's own window is prepared hidden while the service starts; it is not the
    // one the writer is looking for.
    if (owner == search.own_process || !IsWindowVisible(window)) return TRUE;
    wchar_t name[64] = {};
    if (GetClassNameW(window, name, 64) == 0) return TRUE;
    for (const wchar_t* wanted : search.classes) {
        if (std::wcscmp(name, wanted) == 0) {
            search.found = window;
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

HWND open_app_window(std::initializer_list<const wchar_t*> classes) {
    Search search{classes, GetCurrentProcessId()};
    EnumWindows(consider, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void bring_forward(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

}  // namespace quillora::win32
