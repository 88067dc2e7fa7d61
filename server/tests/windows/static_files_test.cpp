// Static paths on Windows, where "\", drive letters and device names could name files
// outside the web root.
#include <gtest/gtest.h>

#include <fstream>

#include "http/static_files.h"
#include "support/test_service.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

// The web root sits beside secret.txt in a temporary folder, and "/" must resolve so that a
// refusal below means the path was refused, not that the root failed. The bad paths climb out with
// backslashes or slashes, name the outside file absolutely with either separator or with a "//?/"
// prefix, or use the device names CON and NUL.js. Each must resolve to nothing.
TEST(WindowsStaticFiles, PathsNeverLeaveTheWebRoot) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "web" / "assets");
  std::ofstream(dir.path() / "web" / "index.html") << "x";
  std::ofstream(dir.path() / "secret.txt") << "x";
  const fs::path root = dir.path() / "web";
  ASSERT_TRUE(resolveStaticFile(root, "/"));

  const std::string outside = (dir.path() / "secret.txt").string();
  // The absolute path of the outside file with every backslash turned into '/', so the
  // forward-slash spelling is refused as well.
  const std::string forward = [&] {
    std::string s = outside;
    for (char& c : s)
      if (c == '\\') c = '/';
    return s;
  }();
  for (const std::string bad : {std::string("/..\\secret.txt"), std::string("/assets\\..\\..\\secret.txt"),
                                "/" + outside, "/" + forward, std::string("//?/") + forward,
                                std::string("/CON"), std::string("/NUL.js"), std::string("/assets/../../secret.txt")})
    EXPECT_FALSE(resolveStaticFile(root, bad)) << bad;
}

}  // namespace
}  // namespace quillora
