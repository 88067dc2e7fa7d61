#include "platform/gtk/gtk_backend.h"

#include <glib-unix.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "platform/gtk/gtk_menu.h"
#include "shell/env.h"
#include "shell/install_layout.h"
#include "shell/menu_language.h"
#include "shell/navigation_policy.h"
#include "shell/product.h"
#include "shell/startup_messages.h"

namespace quillora::gtk {
namespace {

constexpr const char* kMessageChannel = "quillora";
constexpr const char* kBlankPage = "about:blank";

gboolean run_ready(gpointer on_ready) {
    (*static_cast<const std::function<void()>*>(on_ready))();
    return G_SOURCE_REMOVE;
}

std::string error_text(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return text;
}

}  // namespace

GtkBackend::~GtkBackend() {
    if (menu_bar_ != nullptr && window_ == nullptr) g_object_unref(menu_bar_);
    if (accelerators_ != nullptr) g_object_unref(accelerators_);
}

int GtkBackend::run(const std::function<void()>& on_ready, const std::function<void()>& on_exit) {
    // The start-up step is the first thing the loop does, ahead of any other event.
    g_idle_add_full(G_PRIORITY_HIGH, run_ready, const_cast<std::function<void()>*>(&on_ready),
                    nullptr);
    // A session manager or `kill` ends the program with SIGTERM: that is a close request like
    // the window's close button, so the page can keep its unsaved text.
    const guint terminate = g_unix_signal_add(SIGTERM, on_terminate_signal, this);
    gtk_main();
    g_source_remove(terminate);
    on_exit();
    return exit_status_;
}

void GtkBackend::request_exit(int status) {
    exit_status_ = status;
    gtk_main_quit();
}

Status GtkBackend::install_menu(const AppMenu& menu,
                                std::function<void(const std::string& id)> on_command) {
    on_command_ = std::move(on_command);
    accelerators_ = gtk_accel_group_new();
    menu_bar_ = build_menu_bar(menu, accelerators_,
                               [this](const MenuItem& item) { on_menu_item(item); });
    // Held until the main window takes it.
    g_object_ref_sink(menu_bar_);
    if (column_ != nullptr) attach_menu();
    return {};
}

void GtkBackend::attach_menu() {
    gtk_box_pack_start(GTK_BOX(column_), menu_bar_, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(column_), menu_bar_, 0);
    g_object_unref(menu_bar_);  // the box holds it now
    gtk_widget_show_all(menu_bar_);
    gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators_);
}

void GtkBackend::on_menu_item(const MenuItem& item) {
    if (item.kind == MenuItem::Kind::Command) {
        if (on_command_) on_command_(item.id);
        return;
    }
    switch (item.action) {
        case StandardAction::About: show_about(); return;
        case StandardAction::Exit: request_close(); return;
        default: break;
    }
    if (view_ == nullptr) return;
    const char* command = nullptr;
    switch (item.action) {
        case StandardAction::Undo: command = WEBKIT_EDITING_COMMAND_UNDO; break;
        case StandardAction::Redo: command = WEBKIT_EDITING_COMMAND_REDO; break;
        case StandardAction::Cut: command = WEBKIT_EDITING_COMMAND_CUT; break;
        case StandardAction::Copy: command = WEBKIT_EDITING_COMMAND_COPY; break;
        case StandardAction::Paste: command = WEBKIT_EDITING_COMMAND_PASTE; break;
        case StandardAction::SelectAll: command = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
        default: return;
    }
    webkit_web_view_execute_editing_command(view_, command);
}

void GtkBackend::show_about() {
    GtkWidget* about = gtk_about_dialog_new();
    gtk_window_set_transient_for(GTK_WINDOW(about), GTK_WINDOW(window_));
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), product::kBrand);
    gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), product::kVersion);
    gtk_dialog_run(GTK_DIALOG(about));
    gtk_widget_destroy(about);
}

Status GtkBackend::prepare_main_window(const std::string& access_token) {
    // The page speaks the menu's language; this must be said before the page's process starts.
    const auto languages = page_languages(process_env());
    std::vector<const gchar*> language_list;
    for (const auto& language : languages) language_list.push_back(language.c_str());
    language_list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(webkit_web_context_get_default(), language_list.data());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::quillora", G_CALLBACK(on_script_message),
                     this);
    if (!webkit_user_content_manager_register_script_message_handler(content, kMessageChannel)) {
        g_object_unref(content);
        return Failure{"无法注册页面消息通道", true};
    }
    const std::string bridge = bridge_init_script(
        std::string("window.webkit.messageHandlers.") + kMessageChannel + ".postMessage(message)", access_token);
    WebKitUserScript* script = webkit_user_script_new(
        bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    g_object_unref(content);
    view_ = WEBKIT_WEB_VIEW(view);
    g_signal_connect(view, "create", G_CALLBACK(on_create_web_view), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), product::kBrand);
    gtk_window_set_default_size(GTK_WINDOW(window_), product::kWindowWidth, product::kWindowHeight);
    GdkGeometry minimum{};
    minimum.min_width = product::kWindowMinWidth;
    minimum.min_height = product::kWindowMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroy), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    if (auto program = program_path()) {
        // The icon ships in icons/ beside the program; without it the window is still fine.
        const auto icon = program.value().parent_path() / "icons" / "128x128@2x.png";
        gtk_window_set_icon_from_file(GTK_WINDOW(window_), icon.c_str(), nullptr);
    }

    column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column_), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column_);
    gtk_widget_show_all(column_);
    if (menu_bar_ != nullptr) attach_menu();

    // WebKit starts the page's process with the first load, not with the view: a blank page
    // in the hidden window starts it now, and the app's page later reuses it.
    blank_pending_ = true;
    webkit_web_view_load_uri(view_, kBlankPage);
    return {};
}

Status GtkBackend::show_main_window(const std::string& url) {
    GError* parse_error = nullptr;
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, &parse_error)) {
        return Failure{messages::invalid_window_url(url, error_text(parse_error))};
    }
    if (window_ == nullptr || view_ == nullptr) return Failure{"窗口不存在：main", true};
    app_port_ = loopback_port(url).value_or(0);
    page_requested_ = true;
    webkit_web_view_load_uri(view_, url.c_str());
    gtk_widget_show(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    window_created_us_ = g_get_monotonic_time();
    return {};
}

void GtkBackend::post(std::function<void()> call) {
    // g_idle_add is the one GLib call meant for other threads to reach the loop's.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(call)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

gboolean GtkBackend::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkBackend*>(self)->request_close();
    return TRUE;  // the window stays until the page has had its say
}

gboolean GtkBackend::on_terminate_signal(gpointer self) {
    std::cerr << "[quillora] SIGTERM: closing as if the window were closed\n";
    auto* backend = static_cast<GtkBackend*>(self);
    // An error box runs a loop of its own: it is answered, or the program would wait on it
    // for ever.
    if (backend->error_box_ != nullptr) {
        gtk_dialog_response(GTK_DIALOG(backend->error_box_), GTK_RESPONSE_DELETE_EVENT);
    }
    backend->request_close();
    return G_SOURCE_CONTINUE;
}

void GtkBackend::request_close() {
    // Before the app's page is shown there is no page to ask and nothing to keep.
    if (window_ == nullptr || !page_requested_) return request_exit(0);
    apply(close_guard_.close_requested(std::chrono::steady_clock::now()));
}

void GtkBackend::answer_close(CloseAnswer answer) {
    apply(close_guard_.page_answered(answer, std::chrono::steady_clock::now()));
}

void GtkBackend::apply(CloseStep step) {
    switch (step) {
        case CloseStep::Nothing:
            return;
        case CloseStep::AskPage:
            evaluate_script(product::kMainWindowLabel, kBeforeCloseScript);
            [[fallthrough]];
        case CloseStep::ArmTimer: {
            if (close_timer_ != 0) g_source_remove(close_timer_);
            const auto left = close_guard_.time_left(std::chrono::steady_clock::now());
            close_timer_ = g_timeout_add(static_cast<guint>(left.count()), on_close_timer, this);
            return;
        }
        case CloseStep::Close:
            // Not from inside the page's own message handler: the view goes with the window.
            g_idle_add(on_close_now, this);
            return;
    }
}

gboolean GtkBackend::on_close_timer(gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    backend->close_timer_ = 0;
    const CloseStep step = backend->close_guard_.timer_fired(std::chrono::steady_clock::now());
    if (step == CloseStep::Close) std::cerr << "[quillora] the page did not answer the close request; closing\n";
    backend->apply(step);
    return G_SOURCE_REMOVE;
}

gboolean GtkBackend::on_close_now(gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    if (backend->close_timer_ != 0) {
        g_source_remove(backend->close_timer_);
        backend->close_timer_ = 0;
    }
    if (backend->window_ != nullptr) gtk_widget_destroy(backend->window_);
    return G_SOURCE_REMOVE;
}

gboolean GtkBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;  // responses keep WebKit's own handling
    }
    auto* backend = static_cast<GtkBackend*>(self);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri != nullptr ? uri : "";
    // The blank page the shell itself loads to start the page's process; when the app's page
    // was asked for before this was decided, the blank one has no use any more.
    if (backend->blank_pending_ && url == kBlankPage) {
        backend->blank_pending_ = false;
        if (backend->page_requested_) {
            webkit_policy_decision_ignore(decision);
        } else {
            webkit_policy_decision_use(decision);
        }
        return TRUE;
    }
    const auto verdict =
        decide_navigation(url, backend->app_port_, webkit_navigation_action_is_user_gesture(action));
    // The shell has one window: a new-window request never opens one, even for the app.
    if (verdict == NavigationDecision::Allow && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (verdict == NavigationDecision::OpenExternally) {
        if (auto opened = backend->open_url(url); !opened) {
            std::cerr << "[quillora] " << opened.error() << '\n';
        }
    } else if (verdict == NavigationDecision::Drop) {
        std::cerr << "[quillora] navigation refused: " << url << '\n';
    }
    return TRUE;
}

void GtkBackend::on_window_destroy(GtkWidget*, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    backend->window_ = nullptr;
    backend->view_ = nullptr;
    backend->menu_bar_ = nullptr;
    backend->column_ = nullptr;
    // Closing the only window ends the application.
    gtk_main_quit();
}

GtkWidget* GtkBackend::on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    // The shell has one window; links meant for new windows go to the system's handler.
    return nullptr;
}

void GtkBackend::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                           gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    std::cerr << "[quillora] the page's process ended; reloading\n";
    backend->apply(backend->close_guard_.page_lost(std::chrono::steady_clock::now()));
    webkit_web_view_reload(view);
}

void GtkBackend::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    // The blank page that started the page's process is nothing the shell watches.
    const char* uri = webkit_web_view_get_uri(view);
    if (!backend->page_requested_ || (uri != nullptr && std::string_view(uri) == kBlankPage)) return;
    // A new document replaces the one that was asked to close (or that reported unsaved
    // text); it reports its own state.
    if (event == WEBKIT_LOAD_STARTED) {
        backend->apply(backend->close_guard_.page_lost(std::chrono::steady_clock::now()));
    }
#ifdef QUILLORA_TEST_HOOKS
    // Test builds only: a journey script drives the real client page the way a user would,
    // without pixel positions. A shipped build never runs a script named by its environment.
    if (event == WEBKIT_LOAD_FINISHED) {
        // Several files, separated like PATH, run in order: a shared kit, then the journey.
        if (const char* files = g_getenv("QUILLORA_TEST_PAGE_SCRIPT")) {
            gchar** names = g_strsplit(files, G_SEARCHPATH_SEPARATOR_S, -1);
            for (gchar** name = names; *name != nullptr; ++name) {
                gchar* script = nullptr;
                if (g_file_get_contents(*name, &script, nullptr, nullptr)) {
                    backend->evaluate_script(product::kMainWindowLabel, script);
                    g_free(script);
                }
            }
            g_strfreev(names);
        }
    }
#endif
    if (event != WEBKIT_LOAD_FINISHED || backend->window_created_us_ == 0) return;
    std::cerr << "[quillora] page loaded "
              << (g_get_monotonic_time() - backend->window_created_us_) / 1000
              << " ms after the window was shown\n";
    backend->window_created_us_ = 0;
}

void GtkBackend::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const std::string message = text != nullptr ? text : "";
    g_free(text);
    static_cast<GtkBackend*>(self)->on_page_message(message);
}

void GtkBackend::on_page_message(const std::string& message) {
    if (view_ == nullptr) return;
    const char* uri = webkit_web_view_get_uri(view_);
    // The address of the page as it is now, not as the page says it is.
    auto reply = dispatch_bridge_message(*this, product::kMainWindowLabel, uri != nullptr ? uri : "",
                                         message);
    if (reply) evaluate_script(product::kMainWindowLabel, *reply);
}

void GtkBackend::evaluate_script(const std::string& window_label, const std::string& script) {
    if (window_label != product::kMainWindowLabel || view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkBackend::show_error_box(const std::string& title, const std::string& text) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_present(GTK_WINDOW(dialog));
    error_box_ = dialog;
    gtk_dialog_run(GTK_DIALOG(dialog));
    error_box_ = nullptr;
    gtk_widget_destroy(dialog);
}

// The other copy's window belongs to another program on this display, which GTK does not
// reach; the message says where to look instead.
bool GtkBackend::bring_open_app_forward() { return false; }

Status GtkBackend::set_window_title(const std::string& title) {
    if (window_ == nullptr) return Failure{"窗口不存在：main"};
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    return {};
}

Status GtkBackend::toggle_maximize() {
    if (window_ == nullptr) return Failure{"窗口不存在：main"};
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
        gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
        gtk_window_maximize(GTK_WINDOW(window_));
    }
    return {};
}

std::string GtkBackend::window_title() {
    const char* title = window_ != nullptr ? gtk_window_get_title(GTK_WINDOW(window_)) : nullptr;
    return title != nullptr ? title : "";
}

Status GtkBackend::open_url(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        return Failure{"无法打开地址 " + url + "：" + error_text(error)};
    }
    return {};
}

Result<std::vector<std::string>> GtkBackend::open_dialog(const OpenDialogOptions& options) {
    const GtkFileChooserAction action =
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        options.title.empty() ? nullptr : options.title.c_str(), GTK_WINDOW(window_), action,
        nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
    if (!options.default_path.empty()) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), options.default_path.c_str());
    }
    std::vector<std::string> chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
        for (GSList* entry = files; entry != nullptr; entry = entry->next) {
            chosen.emplace_back(static_cast<char*>(entry->data));
        }
        g_slist_free_full(files, g_free);
    }
    g_object_unref(chooser);
    return chosen;
}

}  // namespace quillora::gtk
