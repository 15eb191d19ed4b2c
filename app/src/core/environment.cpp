/*
 * Reads the process environment and derives environments for child programs with some variables
 * replaced, all kept as "NAME=value" strings that environment_pointers exposes to exec calls.
 */
#include "core/environment.h"

#include <string_view>

extern char** environ;

namespace vt {

Environment current_environment() {
  Environment env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

Environment environment_with(const Environment& base,
                             const std::vector<std::pair<std::string, std::string>>& overrides) {
  Environment env;
  for (const std::string& entry : base) {
    // An entry without "=" takes its whole text as the name, because find then gives npos.
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || name == key;
    if (!replaced) env.push_back(entry);
  }
  // Override keys that repeat are each appended, so the result can hold the same name twice.
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  return env;
}

std::vector<char*> environment_pointers(Environment& env) {
  std::vector<char*> out;
  out.reserve(env.size() + 1);
  for (auto& entry : env) out.push_back(entry.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace vt
