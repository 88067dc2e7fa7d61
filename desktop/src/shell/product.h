#pragma once
#include "quillora_version.h"

// Fixed facts about the product that the shell shows or hands to the page.
namespace quillora::product {

inline constexpr const char* kName = "Quillora";
inline constexpr const char* kVersion = QUILLORA_VERSION;
inline constexpr const char* kIdentifier = "app.quillora.desktop";
inline constexpr const char* kBrand = "澄墨轩";

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 820;
inline constexpr int kWindowMinWidth = 960;
inline constexpr int kWindowMinHeight = 620;

// The packaging script a user is asked to run when the service is missing.
inline constexpr const char* kPackagingScript = "desktop/build-desktop";

}  // namespace quillora::product
