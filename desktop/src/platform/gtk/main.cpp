#include <gtk/gtk.h>

#include <iostream>

#include "platform/gtk/gtk_backend.h"
#include "shell/run_shell.h"

int main(int argc, char** argv) {
    g_set_prgname("quillora");
    // The command line is not read; GTK only gets the chance to take its own options.
    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << "[quillora] fatal: the application could not be built "
                     "(no display to open a window on)\n";
        return 1;
    }
    quillora::gtk::GtkBackend backend;
    return quillora::run_shell(backend);
}
