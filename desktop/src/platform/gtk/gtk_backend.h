#pragma once
// The Linux backend: GTK 3 window and menu, WebKitGTK web view, GTK dialogs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>

#include "shell/backend.h"
#include "shell/close_guard.h"
#include "shell/page_bridge.h"

namespace quillora::gtk {

class GtkBackend final : public Backend, public BridgeHost {
public:
    GtkBackend() = default;
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;
    ~GtkBackend() override;

    int run(const std::function<void()>& on_ready, const std::function<void()>& on_exit) override;
    void request_exit(int status) override;
    Status install_menu(const AppMenu& menu,
                        std::function<void(const std::string& id)> on_command) override;
    Status prepare_main_window(const std::string& access_token) override;
    Status show_main_window(const std::string& url) override;
    void post(std::function<void()> call) override;
    void evaluate_script(const std::string& window_label, const std::string& script) override;
    void show_error_box(const std::string& title, const std::string& text) override;
    bool bring_open_app_forward() override;

    Status set_window_title(const std::string& title) override;
    Status toggle_maximize() override;
    std::string window_title() override;
    Status open_url(const std::string& url) override;
    Result<std::vector<std::string>> open_dialog(const OpenDialogOptions& options) override;
    void answer_close(CloseAnswer answer) override;
    void report_unsaved(bool unsaved) override { close_guard_.page_reported_unsaved(unsaved); }

private:
    void request_close();
    void attach_menu();
    void apply(CloseStep step);
    void on_menu_item(const MenuItem& item);
    void on_page_message(const std::string& message);
    void show_about();

    static void on_window_destroy(GtkWidget*, gpointer self);
    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self);
    static GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_close_timer(gpointer self);
    static gboolean on_terminate_signal(gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean on_close_now(gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);

    int exit_status_ = 0;
    GtkAccelGroup* accelerators_ = nullptr;
    GtkWidget* menu_bar_ = nullptr;
    GtkWidget* column_ = nullptr;  // the window's menu bar above its web view
    std::function<void(const std::string&)> on_command_;
    GtkWidget* window_ = nullptr;
    GtkWidget* error_box_ = nullptr;  // while a modal error box waits for its OK
    WebKitWebView* view_ = nullptr;
    gint64 window_created_us_ = 0;
    // Set once the app's page is asked for; until then the view holds only the blank page
    // that started its process, and the window is hidden.
    bool page_requested_ = false;
    bool blank_pending_ = false;  // the blank page's navigation is yet to be decided
    std::uint16_t app_port_ = 0;
    CloseGuard close_guard_;
    guint close_timer_ = 0;
};

}  // namespace quillora::gtk
