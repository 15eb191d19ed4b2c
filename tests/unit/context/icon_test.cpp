/*
 * Checks the pixels of default_window_icon, a 32 × 32 RGBA image. It has a navy background and
 * border, and a gold star whose non-navy pixels fill rows and columns 5 to 26. The star's edge
 * pixels are blends of the two colours, and the star points up. The last test checks that the
 * application context refers to the constant icon bytes rather than holding its own copy.
 */
#include "context/icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "context/app_context.h"

namespace vt {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kNavy{18, 22, 48, 255};
constexpr Rgba kGold{255, 214, 102, 255};

// Pixels are row-major with 4 bytes each; for example, column 16, row 16 starts at (16 × 32 + 16)
// × 4 = 2112.
Rgba pixel(const WindowIcon& icon, int col, int row) {
  const std::size_t at = (static_cast<std::size_t>(row) * icon.width + col) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(WindowIcon, SizeAndPlacesOfTheColours) {
  const WindowIcon icon = default_window_icon();
  ASSERT_EQ(icon.rgba.size(), 4096u);
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  EXPECT_EQ(pixel(icon, 0, 0), kNavy);
  EXPECT_EQ(pixel(icon, 16, 16), kGold);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(pixel(icon, i, 0), kNavy) << "top, column " << i;
    EXPECT_EQ(pixel(icon, i, 31), kNavy) << "bottom, column " << i;
    EXPECT_EQ(pixel(icon, 0, i), kNavy) << "left, row " << i;
    EXPECT_EQ(pixel(icon, 31, i), kNavy) << "right, row " << i;
  }
}

// Tracks the bounding box of every non-navy pixel and counts pure gold and blended pixels. Every
// pixel must be fully opaque.
TEST(WindowIcon, StarFillsRowsAndColumnsFiveToTwentySixWithBlendedEdges) {
  const WindowIcon icon = default_window_icon();
  int min_col = 32, max_col = -1, min_row = 32, max_row = -1, gold = 0, blended = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      const Rgba p = pixel(icon, col, row);
      ASSERT_EQ(p[3], 255) << col << "," << row;
      if (p == kNavy) continue;
      min_col = std::min(min_col, col), max_col = std::max(max_col, col);
      min_row = std::min(min_row, row), max_row = std::max(max_row, row);
      if (p == kGold) {
        ++gold;
        continue;
      }
      ++blended;
      // A blended pixel lies between the two colours in each channel; for example, red must lie
      // between 18 and 255, and green between 22 and 214.
      for (int c = 0; c < 3; ++c) {
        EXPECT_GE(p[c], std::min(kNavy[c], kGold[c])) << col << "," << row;
        EXPECT_LE(p[c], std::max(kNavy[c], kGold[c])) << col << "," << row;
      }
    }
  }
  EXPECT_EQ(min_col, 5);
  EXPECT_EQ(max_col, 26);
  EXPECT_EQ(min_row, 5);
  EXPECT_EQ(max_row, 26);
  EXPECT_GT(gold, 100);
  EXPECT_GT(blended, 20);
}

TEST(WindowIcon, PointsUp) {
  const WindowIcon icon = default_window_icon();
  // The top row of the star holds one tip in the middle; the bottom row holds
  // two tips, one on each side of the middle.
  auto star_columns = [&](int row) {
    std::vector<int> cols;
    for (int col = 0; col < 32; ++col) {
      if (pixel(icon, col, row) != kNavy) cols.push_back(col);
    }
    return cols;
  };
  // Row 5 is the star's top row: all of its non-navy pixels must lie in columns 14 to 17.
  const std::vector<int> top = star_columns(5);
  ASSERT_FALSE(top.empty());
  EXPECT_GE(top.front(), 14);
  EXPECT_LE(top.back(), 17);
  // Row 26 must reach out to column 10 or less and column 21 or more, while its middle column 16
  // stays navy, so the two tips are separate.
  const std::vector<int> bottom = star_columns(26);
  ASSERT_FALSE(bottom.empty());
  EXPECT_LE(bottom.front(), 10);
  EXPECT_GE(bottom.back(), 21);
  EXPECT_EQ(pixel(icon, 16, 26), kNavy);
}

TEST(WindowIcon, ContextRefersToTheConstantBytes) {
  const AppContext context = inner({});
  // Equal data pointers mean the context points at kDefaultWindowIconRgba itself; equal contents
  // alone would not pass.
  EXPECT_EQ(context.default_icon.rgba.data(), kDefaultWindowIconRgba.data());
  EXPECT_EQ(context.default_icon.rgba.size(), kIconBytes);
}

}  // namespace
}  // namespace vt
