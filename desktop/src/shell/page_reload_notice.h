#pragma once
// What the writer is told after the page's process died and the shell reloaded the page.
#include <string>

#include "shell/menu_language.h"

namespace quillora {

inline std::string page_reloaded_notice(MenuLanguage language) {
    return language == MenuLanguage::Chinese
               ? "页面意外停止，已重新载入。正在编辑的文字已自动保存，打开原来的段落即可看到。"
               : "The page stopped unexpectedly and was reloaded. The text you were editing was saved "
                 "automatically; open the same paragraph to see it.";
}

}  // namespace quillora
