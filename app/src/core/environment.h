#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vt {

/// An environment as its "NAME=value" entries, in order.
using Environment = std::vector<std::string>;

/// This process's environment now.
Environment current_environment();

/// `base` with each override set: an entry of the same name is dropped and the
/// overrides follow the rest, in their order.
Environment environment_with(const Environment& base,
                             const std::vector<std::pair<std::string, std::string>>& overrides);

/// Pointers to the entries, ended by a null pointer, for exec and spawn calls;
/// valid while `env` is unchanged.
std::vector<char*> environment_pointers(Environment& env);

}  // namespace vt
