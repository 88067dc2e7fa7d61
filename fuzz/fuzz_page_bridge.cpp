// The page bridge: whatever message arrives, from whichever window and page, the platform is
// only asked to act when the window, the page and the command pass the permission check,
// links open only when they are openable, and a reply script has no raw line break that
// would end its statement early.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "shell/page_bridge.h"
#include "shell/page_permissions.h"

namespace {

struct Host : quillora::BridgeHost {
  int calls = 0;
  std::string opened;
  quillora::Status set_window_title(const std::string&) override { return ++calls, quillora::Status{}; }
  quillora::Status toggle_maximize() override { return ++calls, quillora::Status{}; }
  std::string window_title() override { return ++calls, "标题\"</script>\n"; }
  quillora::Status open_url(const std::string& url) override {
    ++calls;
    opened = url;
    return {};
  }
  quillora::Result<std::vector<std::string>> open_dialog(const quillora::OpenDialogOptions&) override {
    ++calls;
    return std::vector<std::string>{"/tmp/a\nb", "C:\\x"};
  }
  void answer_close(quillora::CloseAnswer) override { ++calls; }
  void report_unsaved(bool) override { ++calls; }
};

const char* const kLabels[] = {"main", "other", "", "main "};
const char* const kPages[] = {"http://127.0.0.1:8420/", "http://localhost:8420/", "https://127.0.0.1:8420/",
                              "http://127.0.0.1:80@evil/", "file:///c:/x.html", "about:blank"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::string label = in.ConsumeBool() ? in.PickValueInArray(kLabels) : in.ConsumeRandomLengthString(8);
  std::string page = in.ConsumeBool() ? in.PickValueInArray(kPages) : in.ConsumeRandomLengthString(40);
  std::string message = in.ConsumeRemainingBytesAsString();

  Host host;
  auto reply = quillora::dispatch_bridge_message(host, label, page, message);
  auto call = quillora::parse_bridge_message(message);
  if (!call) {
    FUZZ_CHECK(!reply && host.calls == 0, "an unreadable message does nothing");
    return 0;
  }
  bool permitted = quillora::check_page_call(label, page, call.value().command).ok();
  FUZZ_CHECK(permitted || host.calls == 0, "nothing is done for a refused call");
  if (!host.opened.empty()) FUZZ_CHECK(quillora::is_openable_url(host.opened), "only openable links are opened");
  FUZZ_CHECK(reply.has_value(), "a readable message is answered");
  for (std::size_t i = 0; i < reply->size(); ++i) {
    unsigned char c = static_cast<unsigned char>((*reply)[i]);
    FUZZ_CHECK(c != '\n' && c != '\r', "no raw line break in the reply script");
  }
  return 0;
}
