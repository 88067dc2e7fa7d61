// The shell calls the runtime's COM objects by position in their method tables. Here each
// method the shell calls is made on a fake object whose table records which slot was hit,
// and the slot is compared with the method's place in the published interface definition
// (counting IUnknown's three methods first). The sources of the order are listed in
// webview2_api.h.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

#include "platform/win32/webview2_api.h"

namespace quillora::webview2 {
namespace {

// Written by whichever record_slot a call reached. The value -1 means no slot was hit.
int g_slot = -1;

// One function is instantiated per slot, and each writes its own N. The single void* parameter
// receives the object pointer; the method's other arguments are not read.
template <int N>
HRESULT STDMETHODCALLTYPE record_slot(void*) {
    g_slot = N;
    return S_OK;
}

// 64 entries is more than the highest slot checked (44), so every call tested here lands on a
// recording function.
constexpr int kSlots = 64;

// Expands the pack 0..63 into an array whose element i is the address of record_slot<i>.
template <int... N>
constexpr auto make_table(std::integer_sequence<int, N...>) {
    return std::array<void*, sizeof...(N)>{reinterpret_cast<void*>(&record_slot<N>)...};
}

// Laid out like a COM object: the first member points to the method table, which is the first
// thing a virtual call reads.
struct FakeObject {
    void* const* table;
};

template <typename Interface>
Interface* fake() {
    // Each Interface instantiation gets its own static table and object, built on first use. All
    // of them point at the same record_slot functions.
    static const auto table = make_table(std::make_integer_sequence<int, kSlots>{});
    static FakeObject object{table.data()};
    // A method call through this pointer reads table[k], where k is the method's position in the
    // interface. That k is what gets recorded.
    return reinterpret_cast<Interface*>(&object);
}

template <typename Interface>
int slot_of(const std::function<void(Interface*)>& call) {
    g_slot = -1;
    call(fake<Interface>());
    return g_slot;
}

struct Case {
    const char* method;
    int slot;  // from the interface definition, IUnknown's three included
    // The slot actually recorded when the call was made on the fake.
    int got;
};

void expect_slots(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.got, c.slot) << c.method;
}

// IUnknown holds slots 0 to 2, so get_Settings, the first method of ICoreWebView2, is expected at
// 3.
TEST(WebView2Vtable, ICoreWebView2) {
    using I = ICoreWebView2;
    expect_slots({
        {"get_Settings", 3, slot_of<I>([](I* i) { i->get_Settings(nullptr); })},
        {"get_Source", 4, slot_of<I>([](I* i) { i->get_Source(nullptr); })},
        {"Navigate", 5, slot_of<I>([](I* i) { i->Navigate(nullptr); })},
        {"add_NavigationStarting", 7, slot_of<I>([](I* i) { i->add_NavigationStarting(nullptr, nullptr); })},
        {"add_FrameNavigationStarting", 17, slot_of<I>([](I* i) { i->add_FrameNavigationStarting(nullptr, nullptr); })},
        {"add_ProcessFailed", 25, slot_of<I>([](I* i) { i->add_ProcessFailed(nullptr, nullptr); })},
        {"AddScriptToExecuteOnDocumentCreated", 27,
         slot_of<I>([](I* i) { i->AddScriptToExecuteOnDocumentCreated(nullptr, nullptr); })},
        {"ExecuteScript", 29, slot_of<I>([](I* i) { i->ExecuteScript(nullptr, nullptr); })},
        {"Reload", 31, slot_of<I>([](I* i) { i->Reload(); })},
        {"add_WebMessageReceived", 34, slot_of<I>([](I* i) { i->add_WebMessageReceived(nullptr, nullptr); })},
        {"add_NewWindowRequested", 44, slot_of<I>([](I* i) { i->add_NewWindowRequested(nullptr, nullptr); })},
    });
}

TEST(WebView2Vtable, ICoreWebView2ControllerAndEnvironment) {
    using C = ICoreWebView2Controller;
    using E = ICoreWebView2Environment;
    expect_slots({
        {"put_IsVisible", 4, slot_of<C>([](C* i) { i->put_IsVisible(TRUE); })},
        {"put_Bounds", 6, slot_of<C>([](C* i) { i->put_Bounds(RECT{}); })},
        {"MoveFocus", 12, slot_of<C>([](C* i) { i->MoveFocus(Programmatic); })},
        {"add_AcceleratorKeyPressed", 19, slot_of<C>([](C* i) { i->add_AcceleratorKeyPressed(nullptr, nullptr); })},
        {"NotifyParentWindowPositionChanged", 23, slot_of<C>([](C* i) { i->NotifyParentWindowPositionChanged(); })},
        {"Close", 24, slot_of<C>([](C* i) { i->Close(); })},
        {"get_CoreWebView2", 25, slot_of<C>([](C* i) { i->get_CoreWebView2(nullptr); })},
        {"CreateCoreWebView2Controller", 3, slot_of<E>([](E* i) { i->CreateCoreWebView2Controller(nullptr, nullptr); })},
    });
}

// Settings3 is used for every case because its table holds the base settings methods first, then
// Settings2's, then its own. So get_UserAgent comes right after put_IsBuiltInErrorPageEnabled, at
// 21 after 20.
TEST(WebView2Vtable, ICoreWebView2Settings) {
    using S = ICoreWebView2Settings3;
    expect_slots({
        {"put_IsStatusBarEnabled", 10, slot_of<S>([](S* i) { i->put_IsStatusBarEnabled(FALSE); })},
        {"put_AreDevToolsEnabled", 12, slot_of<S>([](S* i) { i->put_AreDevToolsEnabled(FALSE); })},
        {"put_AreHostObjectsAllowed", 16, slot_of<S>([](S* i) { i->put_AreHostObjectsAllowed(FALSE); })},
        {"put_IsBuiltInErrorPageEnabled", 20, slot_of<S>([](S* i) { i->put_IsBuiltInErrorPageEnabled(FALSE); })},
        {"get_UserAgent (Settings2)", 21, slot_of<S>([](S* i) { i->get_UserAgent(nullptr); })},
        {"put_AreBrowserAcceleratorKeysEnabled (Settings3)", 24,
         slot_of<S>([](S* i) { i->put_AreBrowserAcceleratorKeysEnabled(FALSE); })},
    });
}

TEST(WebView2Vtable, EventArguments) {
    using N = ICoreWebView2NavigationStartingEventArgs;
    using W = ICoreWebView2NewWindowRequestedEventArgs;
    using K = ICoreWebView2AcceleratorKeyPressedEventArgs;
    using M = ICoreWebView2WebMessageReceivedEventArgs;
    using P = ICoreWebView2ProcessFailedEventArgs;
    expect_slots({
        {"NavigationStarting get_Uri", 3, slot_of<N>([](N* i) { i->get_Uri(nullptr); })},
        {"NavigationStarting get_IsUserInitiated", 4, slot_of<N>([](N* i) { i->get_IsUserInitiated(nullptr); })},
        {"NavigationStarting put_Cancel", 8, slot_of<N>([](N* i) { i->put_Cancel(TRUE); })},
        {"NewWindowRequested get_Uri", 3, slot_of<W>([](W* i) { i->get_Uri(nullptr); })},
        {"NewWindowRequested put_Handled", 6, slot_of<W>([](W* i) { i->put_Handled(TRUE); })},
        {"NewWindowRequested get_IsUserInitiated", 8, slot_of<W>([](W* i) { i->get_IsUserInitiated(nullptr); })},
        {"AcceleratorKeyPressed get_KeyEventKind", 3, slot_of<K>([](K* i) { i->get_KeyEventKind(nullptr); })},
        {"AcceleratorKeyPressed get_VirtualKey", 4, slot_of<K>([](K* i) { i->get_VirtualKey(nullptr); })},
        {"AcceleratorKeyPressed put_Handled", 8, slot_of<K>([](K* i) { i->put_Handled(TRUE); })},
        {"WebMessageReceived get_Source", 3, slot_of<M>([](M* i) { i->get_Source(nullptr); })},
        {"WebMessageReceived TryGetWebMessageAsString", 5, slot_of<M>([](M* i) { i->TryGetWebMessageAsString(nullptr); })},
        {"ProcessFailed get_ProcessFailedKind", 3, slot_of<P>([](P* i) { i->get_ProcessFailedKind(nullptr); })},
    });
}

// The handlers are our objects: the runtime calls their Invoke at slot 3.
TEST(WebView2Vtable, HandlerInvokeIsTheFourthSlot) {
    using H = ICoreWebView2ProcessFailedEventHandler;
    using N = ICoreWebView2NavigationStartingEventHandler;
    // A handler's only method follows IUnknown's three, so Invoke is at 3 in both tables.
    expect_slots({
        {"ProcessFailed Invoke", 3, slot_of<H>([](H* i) { i->Invoke(nullptr, nullptr); })},
        {"NavigationStarting Invoke", 3, slot_of<N>([](N* i) { i->Invoke(nullptr, nullptr); })},
    });
}

}  // namespace
}  // namespace quillora::webview2
