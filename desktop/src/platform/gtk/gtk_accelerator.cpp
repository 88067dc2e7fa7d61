/*
 * Translates the portable shortcut and menu-label notation into the forms GTK's accelerator parser
 * and mnemonic labels read.
 */
#include "platform/gtk/gtk_accelerator.h"

#include <sstream>

namespace quillora::gtk {

std::string accelerator_text(const std::string& portable) {
    if (portable.empty()) return "";
    std::string out;
    std::istringstream parts(portable);
    std::string part;
    std::string key;
    // Modifiers may come in any order. The last part that is not a modifier becomes the key.
    while (std::getline(parts, part, '+')) {
        if (part == "CmdOrCtrl" || part == "Ctrl" || part == "Control") {
            out += "<Primary>";
        } else if (part == "Shift") {
            out += "<Shift>";
        } else if (part == "Alt") {
            out += "<Alt>";
        } else {
            key = part;
        }
    }
    // A trailing "+" names the plus key itself.
    if (portable.back() == '+') key = "+";
    if (key == ",") return out + "comma";
    if (key == ".") return out + "period";
    if (key == "+") return out + "plus";
    if (key == "/") return out + "slash";
    // Only a single capital letter is lowered, so "H" becomes "h" while names such as "F5" stay as
    // they are.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') key[0] = char(key[0] - 'A' + 'a');
    return out + key;
}

// "Save &As" becomes "Save _As", "a_b" becomes "a__b", and "&&" becomes a literal "&".
std::string mnemonic_label(const std::string& label) {
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '_') {
            out += "__";
        } else if (label[i] == '&' && i + 1 < label.size() && label[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (label[i] == '&') {
            out += '_';
        } else {
            out += label[i];
        }
    }
    return out;
}

}  // namespace quillora::gtk
