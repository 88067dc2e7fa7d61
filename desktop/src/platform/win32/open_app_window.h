#pragma once
// The window of another running copy of the app, found by its window class.
#include <windows.h>

#include <initializer_list>

namespace quillora::win32 {

// The first visible top-level window of one of `classes` that another process owns, or null.
HWND open_app_window(std::initializer_list<const wchar_t*> classes);

// Restores `window` if it is minimised and makes it the foreground window. Windows lets a
// process that the writer has just started do so; the window may only flash in the taskbar
// otherwise, which still shows where the app is.
void bring_forward(HWND window);

}  // namespace quillora::win32
