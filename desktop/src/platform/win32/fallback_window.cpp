/*
 * Builds and runs the small native notice window. show registers the class, creates the window
 * with this object as its creation parameter, adds the headline, body, address box and buttons as
 * children, then lays them out. lay_out sizes everything from the window's DPI and the system
 * message font, stacking the measured texts and fitting the outer window to the result; it runs
 * again on each DPI change. window_proc routes messages to handle, which turns button presses and
 * closing into the given actions.
 */
#include "platform/win32/fallback_window.h"

#include "platform/win32/win_error.h"
#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

constexpr int kWidth = 480;  // logical pixels
constexpr int kMargin = 20;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;

// Converts logical pixels at 96 DPI to device pixels; e.g. 480 at 144 DPI gives 720.
int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

HFONT message_font(UINT dpi, int weight, int percent) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    }
    LOGFONTW font = metrics.lfMessageFont;
    // Scaling keeps the sign of lfHeight; e.g. 130 percent turns -12 into -16, as MulDiv rounds
    // -15.6.
    font.lfHeight = MulDiv(font.lfHeight, percent, 100);
    font.lfWeight = weight;
    return CreateFontIndirectW(&font);
}

// The height `text` takes in `width` pixels with `font`.
int text_height(HWND window, HFONT font, const std::wstring& text, int width) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, width, 0};
    // DT_CALCRECT only measures: the rectangle's bottom grows to fit the text wrapped at the fixed
    // width, and nothing is drawn.
    DrawTextW(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return rect.bottom - rect.top;
}

}  // namespace

FallbackWindow::~FallbackWindow() { close(); }

void FallbackWindow::close() {
    if (window_ != nullptr) {
        HWND window = window_;
        // window_ is cleared before DestroyWindow, so the messages sent during destruction go to
        // DefWindowProcW through window_proc's check.
        window_ = nullptr;
        DestroyWindow(window);
    }
    if (font_ != nullptr) DeleteObject(font_);
    if (headline_font_ != nullptr) DeleteObject(headline_font_);
    font_ = headline_font_ = nullptr;
}

Status FallbackWindow::show(const FallbackNotice& notice, Actions actions) {
    notice_ = notice;
    actions_ = std::move(actions);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kFallbackWindowClass;
    // The result is not checked, so a second show after the class is registered still goes on; a
    // missing class shows up as CreateWindowExW failing.
    RegisterClassExW(&window_class);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The 100 by 100 size is temporary until lay_out sets the real one; passing this lets
    // window_proc store the object at WM_NCCREATE.
    window_ = CreateWindowExW(0, kFallbackWindowClass, wide_from_utf8(notice_.title).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return Failure{"无法创建窗口：" + error_text(GetLastError()), true};
    auto child = [&](const wchar_t* kind, const std::string& text, DWORD extra, int id) {
        HWND control = CreateWindowExW(0, kind, wide_from_utf8(text).c_str(), WS_CHILD | WS_VISIBLE | extra, 0, 0, 0,
                                       0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        return control;
    };
    // The order of creation matters: lay_out takes the first three children as headline, body and
    // address, and the rest as buttons.
    child(L"STATIC", notice_.headline, SS_LEFT | SS_NOPREFIX, 0);
    child(L"STATIC", notice_.body, SS_LEFT | SS_NOPREFIX, 0);
    // An edit box, so the address can be selected and copied.
    child(L"EDIT", notice_.address, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER, kFallbackAddress);
    child(L"BUTTON", notice_.open_label, BS_DEFPUSHBUTTON | WS_TABSTOP, kFallbackOpen);
    child(L"BUTTON", notice_.quit_label, BS_PUSHBUTTON | WS_TABSTOP, kFallbackQuit);
    // The download button exists only when the notice has a download label, so there are five or
    // six children.
    if (notice_.download_label) child(L"BUTTON", *notice_.download_label, BS_PUSHBUTTON | WS_TABSTOP, kFallbackDownload);
    lay_out();
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    return {};
}

void FallbackWindow::lay_out() {
    const UINT dpi = GetDpiForWindow(window_);
    // The old fonts are freed before new ones are made, since lay_out runs again on every DPI
    // change.
    if (font_ != nullptr) DeleteObject(font_);
    if (headline_font_ != nullptr) DeleteObject(headline_font_);
    font_ = message_font(dpi, FW_NORMAL, 100);
    headline_font_ = message_font(dpi, FW_SEMIBOLD, 130);
    const int margin = scaled(kMargin, dpi);
    const int inner = scaled(kWidth, dpi) - 2 * margin;
    const int gap = scaled(10, dpi);
    const int button_w = scaled(kButtonWidth, dpi);
    const int button_h = scaled(kButtonHeight, dpi);

    HWND controls[6] = {};
    int count = 0;
    for (HWND c = GetWindow(window_, GW_CHILD); c != nullptr && count < 6; c = GetWindow(c, GW_HWNDNEXT)) controls[count++] = c;
    const std::wstring headline = wide_from_utf8(notice_.headline);
    const std::wstring body = wide_from_utf8(notice_.body);
    int y = margin;
    const int headline_h = text_height(window_, headline_font_, headline, inner);
    SendMessageW(controls[0], WM_SETFONT, reinterpret_cast<WPARAM>(headline_font_), FALSE);
    MoveWindow(controls[0], margin, y, inner, headline_h, FALSE);
    y += headline_h + gap;
    const int body_h = text_height(window_, font_, body, inner);
    SendMessageW(controls[1], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    MoveWindow(controls[1], margin, y, inner, body_h, FALSE);
    y += body_h + gap;
    // The address box is one line tall: the height of a sample line plus 8 logical pixels for its
    // border.
    const int address_h = text_height(window_, font_, L"Ag", inner) + scaled(8, dpi);
    SendMessageW(controls[2], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    MoveWindow(controls[2], margin, y, inner, address_h, FALSE);
    y += address_h + 2 * gap;
    // Download on the left, Open and Quit on the right.
    int right = margin + inner;
    // Only the download button is placed in this loop, from the left margin to just before Open
    // and Quit; the other buttons get only the font here.
    for (int i = 3; i < count; ++i) {
        SendMessageW(controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        const int id = GetDlgCtrlID(controls[i]);
        if (id == kFallbackDownload) {
            // E.g. at 96 DPI the inner width is 440, so the download button is 440 - 192 - 20 =
            // 228 pixels wide.
            MoveWindow(controls[i], margin, y, inner - 2 * button_w - 2 * gap, button_h, FALSE);
        }
    }
    // Placed from the right edge inward: Quit ends at the right margin, and Open sits one gap to
    // its left.
    for (int id : {kFallbackQuit, kFallbackOpen}) {
        right -= button_w;
        MoveWindow(GetDlgItem(window_, id), right, y, button_w, button_h, FALSE);
        right -= gap;
    }
    y += button_h + margin;
    // The client area is the scaled width by the stacked height; AdjustWindowRectExForDpi adds the
    // caption and borders for the same DPI.
    RECT outer{0, 0, scaled(kWidth, dpi), y};
    AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE, 0, dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK FallbackWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        // Messages before WM_NCCREATE find no object; and since window_ is set only when
        // CreateWindowExW returns, messages during creation also take the default path.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<FallbackWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->window_ == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT FallbackWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case kFallbackOpen:
                    if (actions_.open) actions_.open();
                    return 0;
                case kFallbackQuit:
                    if (actions_.quit) actions_.quit();
                    return 0;
                case kFallbackDownload:
                    if (actions_.open_link) actions_.open_link(notice_.download_url);
                    return 0;
                default:
                    break;
            }
            break;
        case WM_CTLCOLORSTATIC:
            // The read-only address box and the texts on the window's own background.
            SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            // The window first moves to the rectangle Windows suggests for the new DPI, then
            // lay_out rebuilds the fonts and sizes.
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            lay_out();
            return 0;
        }
        case WM_CLOSE:
            // Closing this window is quitting: nothing else would end the service.
            if (actions_.quit) actions_.quit();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace quillora::win32
