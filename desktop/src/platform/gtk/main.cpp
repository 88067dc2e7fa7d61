#include <gtk/gtk.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/x_graphics.h"
#include "shell/command_line.h"
#include "shell/run_shell.h"
#include "shell/toolkit_gl.h"

int main(int argc, char** argv) {
    g_set_prgname("quillora");
    bool haveDisplay = false;
    {
        // Decided before GTK opens the display, which is when it would set GL up.
        quillora::gtk::XGraphicsQuery x_server;
        if (auto gl = quillora::toolkit_gl_setting(quillora::process_env(),
                                                   std::vector<std::string>(argv + 1, argv + argc),
                                                   [&x_server] { return x_server.ask(); })) {
            g_setenv("GDK_GL", gl->c_str(), FALSE);
        }
        // GTK takes its own options (--display and the like) out of argv even when it cannot
        // open a display, so --help and --version are answered on a machine without one.
        haveDisplay = gtk_init_check(&argc, &argv);
    }
    const auto cl = quillora::readShellCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.command) {
        case quillora::ShellCommand::ShowHelp:
            std::cout << quillora::shellUsage();
            return 0;
        case quillora::ShellCommand::ShowVersion:
            std::cout << quillora::shellVersion();
            return 0;
        case quillora::ShellCommand::Refuse:
            std::cerr << quillora::shellRefusal(cl);
            return 2;
        case quillora::ShellCommand::OpenWindow:
            break;
    }
    if (!haveDisplay) {
        std::cerr << "[quillora] fatal: the application could not be built "
                     "(no display to open a window on)\n";
        return 1;
    }
    quillora::gtk::GtkBackend backend;
    return quillora::run_shell(backend);
}
