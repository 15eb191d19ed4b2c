// Draws Vantorel's icon, a gold five-pointed star on navy, and writes it as the
// default window icon's constant bytes and as the bundle's icon files:
//
//   make_icon <source-root>           writes the files below <source-root>
//   make_icon --check <source-root>   exits 1 when a committed file differs from them
//
// The program runs at development time only; its output is committed, so the
// application never draws anything itself.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kNavy{18, 22, 48};     // #121630
constexpr Rgb kGold{255, 214, 102};  // #FFD666

// The star's box on the 32-pixel grid: its tips reach 0.2 px into pixels 5 and
// 26, so those rows and columns are touched (blended) and 4 and 27 are not.
constexpr double kBoxLow = 5.2;
constexpr double kBoxHigh = 26.8;
constexpr int kBaseSide = 32;
constexpr int kSamplesPerAxis = 16;  // 256 coverage samples per pixel

struct Point {
  double x, y;
};

// The ten corners of a point-up star on a grid of `side` pixels (y grows downwards),
// stretched to fill the box in both directions.
std::array<Point, 10> star_outline(int side) {
  const double inner_ratio = std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
  std::array<Point, 10> unit{};
  for (int k = 0; k < 10; ++k) {
    const double angle = std::numbers::pi / 2 + k * std::numbers::pi / 5;
    const double radius = k % 2 == 0 ? 1.0 : inner_ratio;
    unit[k] = {radius * std::cos(angle), -radius * std::sin(angle)};
  }
  double min_x = unit[0].x, max_x = unit[0].x, min_y = unit[0].y, max_y = unit[0].y;
  for (const Point& p : unit) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  const double scale = static_cast<double>(side) / kBaseSide;
  const double low = kBoxLow * scale, span = (kBoxHigh - kBoxLow) * scale;
  std::array<Point, 10> out{};
  for (int k = 0; k < 10; ++k) {
    out[k] = {low + (unit[k].x - min_x) / (max_x - min_x) * span,
              low + (unit[k].y - min_y) / (max_y - min_y) * span};
  }
  return out;
}

bool inside(const std::array<Point, 10>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

std::uint8_t channel(double bg, double fg, double coverage) {
  return static_cast<std::uint8_t>(std::lround(bg + (fg - bg) * coverage));
}

// RGBA, rows top to bottom; each pixel's share of the star blends gold into navy.
Bytes render(int side) {
  const auto star = star_outline(side);
  Bytes rgba;
  rgba.reserve(static_cast<std::size_t>(side) * side * 4);
  for (int row = 0; row < side; ++row) {
    for (int col = 0; col < side; ++col) {
      int hits = 0;
      for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
          hits +=
              inside(star, col + (sx + 0.5) / kSamplesPerAxis, row + (sy + 0.5) / kSamplesPerAxis);
        }
      }
      const double c = static_cast<double>(hits) / (kSamplesPerAxis * kSamplesPerAxis);
      rgba.insert(rgba.end(), {channel(kNavy.r, kGold.r, c), channel(kNavy.g, kGold.g, c),
                               channel(kNavy.b, kGold.b, c), 255});
    }
  }
  return rgba;
}

// The drawing promised for the window icon: star in rows and columns 5 to 26,
// background elsewhere, solid gold at the centre.
std::string check_window_icon(const Bytes& rgba) {
  auto is_background = [&](int col, int row) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(row) * kBaseSide + col) * 4];
    return p[0] == 18 && p[1] == 22 && p[2] == 48 && p[3] == 255;
  };
  int min_col = kBaseSide, max_col = -1, min_row = kBaseSide, max_row = -1;
  for (int row = 0; row < kBaseSide; ++row) {
    for (int col = 0; col < kBaseSide; ++col) {
      if (is_background(col, row)) continue;
      min_col = std::min(min_col, col), max_col = std::max(max_col, col);
      min_row = std::min(min_row, row), max_row = std::max(max_row, row);
    }
  }
  if (min_col != 5 || max_col != 26 || min_row != 5 || max_row != 26) {
    return "the star spans columns " + std::to_string(min_col) + " to " + std::to_string(max_col) +
           " and rows " + std::to_string(min_row) + " to " + std::to_string(max_row) +
           ", not 5 to 26";
  }
  const std::uint8_t* centre = &rgba[(16 * kBaseSide + 16) * 4];
  if (centre[0] != 255 || centre[1] != 214 || centre[2] != 102) return "the centre is not gold";
  return {};
}

void put_be32(Bytes& out, std::uint32_t v) {
  out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

void put_le16(Bytes& out, std::uint16_t v) {
  out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
}

void put_le32(Bytes& out, std::uint32_t v) {
  put_le16(out, static_cast<std::uint16_t>(v));
  put_le16(out, static_cast<std::uint16_t>(v >> 16));
}

void put_png_chunk(Bytes& out, const char (&type)[5], const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), &out[type_at], static_cast<uInt>(4 + data.size()));
  put_be32(out, static_cast<std::uint32_t>(crc));
}

// An 8-bit RGBA PNG without filtering, compressed at zlib's best level.
Bytes png(const Bytes& rgba, int side) {
  Bytes raw;
  const std::size_t stride = static_cast<std::size_t>(side) * 4;
  for (int row = 0; row < side; ++row) {
    raw.push_back(0);  // filter type None
    raw.insert(raw.end(), rgba.begin() + row * stride, rgba.begin() + (row + 1) * stride);
  }
  uLongf packed_size = compressBound(raw.size());
  Bytes packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress the picture");
  }
  packed.resize(packed_size);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put_be32(header, static_cast<std::uint32_t>(side));
  put_be32(header, static_cast<std::uint32_t>(side));
  header.insert(header.end(),
                {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  put_png_chunk(out, "IHDR", header);
  put_png_chunk(out, "IDAT", packed);
  put_png_chunk(out, "IEND", {});
  return out;
}

// Apple icon file holding PNG entries: 'icp5' is 32 x 32, 'ic07' is 128 x 128.
Bytes icns(const Bytes& png32, const Bytes& png128) {
  Bytes body;
  for (const auto& [type, data] : {std::pair{"icp5", &png32}, std::pair{"ic07", &png128}}) {
    body.insert(body.end(), type, type + 4);
    put_be32(body, static_cast<std::uint32_t>(8 + data->size()));
    body.insert(body.end(), data->begin(), data->end());
  }
  Bytes out = {'i', 'c', 'n', 's'};
  put_be32(out, static_cast<std::uint32_t>(8 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Windows icon file whose images are stored as PNG.
Bytes ico(const std::vector<std::pair<int, const Bytes*>>& images) {
  constexpr std::uint32_t kDirSize = 6, kEntrySize = 16;
  Bytes out;
  put_le16(out, 0);  // reserved
  put_le16(out, 1);  // icon
  put_le16(out, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = kDirSize + kEntrySize * static_cast<std::uint32_t>(images.size());
  for (const auto& [side, data] : images) {
    out.insert(out.end(), {static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side), 0, 0});
    put_le16(out, 1);   // colour planes
    put_le16(out, 32);  // bits per pixel
    put_le32(out, static_cast<std::uint32_t>(data->size()));
    put_le32(out, offset);
    offset += static_cast<std::uint32_t>(data->size());
  }
  for (const auto& image : images)
    out.insert(out.end(), image.second->begin(), image.second->end());
  return out;
}

// The C++ source that carries the window icon, laid out as clang-format leaves it.
Bytes pixels_source(const Bytes& rgba) {
  std::ostringstream s;
  s << "// Generated by app/tools/make_icon.cpp (build and run its target make_icon);\n"
       "// do not edit by hand.\n"
       "#include \"context/icon.h\"\n"
       "\n"
       "namespace vt {\n"
       "\n"
       "const std::array<std::uint8_t, kIconBytes> kDefaultWindowIconRgba = {\n";
  constexpr std::size_t kPerLine = 16;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x,", rgba[i]);
    s << (i % kPerLine == 0 ? "    " : " ") << hex << (i % kPerLine == kPerLine - 1 ? "\n" : "");
  }
  s << "};\n"
       "\n"
       "}  // namespace vt\n";
  const std::string text = s.str();
  return Bytes(text.begin(), text.end());
}

bool read_file(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool write_file(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 + check) {
    std::cerr << "usage: make_icon [--check] <source-root>\n";
    return 2;
  }
  const std::string root = argv[argc - 1];

  try {
    const Bytes window_icon = render(kBaseSide);
    if (std::string fault = check_window_icon(window_icon); !fault.empty()) {
      std::cerr << "make_icon: " << fault << "\n";
      return 1;
    }
    const Bytes png32 = png(window_icon, kBaseSide);
    const Bytes png128 = png(render(128), 128);
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"app/src/context/icon_pixels.cpp", pixels_source(window_icon)},
        {"app/icons/32x32.png", png32},
        {"app/icons/128x128.png", png128},
        {"app/icons/icon.icns", icns(png32, png128)},
        {"app/icons/icon.ico", ico({{32, &png32}, {128, &png128}})},
    };

    int faults = 0;
    for (const auto& [name, data] : files) {
      const std::string path = root + "/" + name;
      if (check) {
        Bytes committed;
        if (!read_file(path, committed) || committed != data) {
          std::cerr << "make_icon: " << path << " differs from what make_icon draws\n";
          ++faults;
        }
      } else if (!write_file(path, data)) {
        std::cerr << "make_icon: cannot write " << path << "\n";
        ++faults;
      }
    }
    return faults == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "make_icon: " << e.what() << "\n";
    return 1;
  }
}
