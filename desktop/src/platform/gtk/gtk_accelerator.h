#pragma once
#include <string>

namespace quillora::gtk {

// "CmdOrCtrl+Shift+H" -> "<Primary><Shift>h", "CmdOrCtrl+," -> "<Primary>comma", the form
// gtk_accelerator_parse reads. Empty for an empty accelerator.
std::string accelerator_text(const std::string& portable);

// "&" marks the mnemonic in menu labels; GTK uses "_" and needs a literal "_" doubled.
std::string mnemonic_label(const std::string& label);

}  // namespace quillora::gtk
