/*
 * Gets the CFBundleExecutable string out of an Info.plist. The file is read with a size cap and
 * parsed by libplist, which accepts XML or binary. The string is taken from the root dictionary,
 * and PlistPtr frees the parsed tree on every return path.
 */
#include "install/info_plist.h"

#include <plist/plist.h>

#include <memory>

#include "core/read_file.h"

namespace vt {
namespace {

/// An Info.plist is a few kilobytes; anything this large is not one.
constexpr std::size_t kMaxPlistBytes = 1 << 20;

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

}  // namespace

std::optional<std::string> read_bundle_executable(const std::string& path) {
  auto read = read_small_file(path, kMaxPlistBytes);
  if (!read || read->empty()) return std::nullopt;
  const std::string& data = *read;

  plist_t raw = nullptr;
  plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &raw);
  PlistPtr root(raw);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  plist_t item = plist_dict_get_item(root.get(), "CFBundleExecutable");
  if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  // The pointer points into the tree that root owns, so it is copied into a std::string before
  // root frees that tree when the function returns.
  const char* text = plist_get_string_ptr(item, &length);
  if (text == nullptr) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace vt
