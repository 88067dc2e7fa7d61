#include <gtk/gtk.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.h"
#include "shell/command_line.h"
#include "shell/run_shell.h"

int main(int argc, char** argv) {
    g_set_prgname("quillora");
    // GTK takes its own options (--display and the like) out of argv even when it cannot
    // open a display, so --help and --version are answered on a machine without one.
    const bool haveDisplay = gtk_init_check(&argc, &argv);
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
