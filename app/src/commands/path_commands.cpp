/*
 * Handles the path module and provides the shared argument readers used by other modules. A
 * command either resolves a named base directory through the shell, joins or resolves a list of
 * path strings, or applies one text function to a single "path" argument. An unknown command gives
 * no answer.
 */
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "commands/module_commands.h"
#include "commands/path_text.h"

namespace vt {
namespace {

Expected<std::vector<std::string>> string_list_arg(const nlohmann::json& args,
                                                   std::string_view command, const char* name) {
  auto bad = [&] {
    return Unexpected("command " + std::string(command) + " needs a list of strings \"" + name +
                      "\"");
  };
  // An empty list passes and yields an empty vector, while any non-string item fails the whole
  // list.
  if (!args.is_object() || !args.contains(name) || !args[name].is_array()) return bad();
  std::vector<std::string> out;
  for (const auto& item : args[name]) {
    if (!item.is_string()) return bad();
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<BaseDirectory> base_directory_named(std::string_view name) {
  // Only these three names are recognised; any other name is reported back in JSON quoting.
  if (name == "appLocalData") return BaseDirectory::AppLocalData;
  if (name == "resource") return BaseDirectory::Resource;
  if (name == "home") return BaseDirectory::Home;
  return std::nullopt;
}

Expected<nlohmann::json> resolve_directory(const nlohmann::json& args, ShellAccess& shell) {
  auto name = string_arg(args, "resolve_directory", "directory");
  if (!name) return Unexpected(name.error());
  auto dir = base_directory_named(*name);
  if (!dir) return Unexpected("unknown base directory " + nlohmann::json(*name).dump());
  auto base = shell.base_directory(*dir);
  if (!base) return Unexpected(base.error());
  std::vector<std::string> parts{*base};
  // "path" is optional, but when present it must be a string; it is joined under the base
  // directory.
  if (args.contains("path")) {
    auto rel = string_arg(args, "resolve_directory", "path");
    if (!rel) return Unexpected(rel.error());
    parts.push_back(*rel);
  }
  return nlohmann::json(join_paths(parts));
}

Expected<nlohmann::json> on_paths(const nlohmann::json& args, std::string_view command) {
  auto parts = string_list_arg(args, command, "paths");
  if (!parts) return Unexpected(parts.error());
  // Only join and resolve reach this point. resolve also needs the process working folder, and
  // reading it may fail.
  if (command == "join") return nlohmann::json(join_paths(*parts));
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return Unexpected("cannot read the working folder: " + ec.message());
  return nlohmann::json(resolve_paths(*parts, cwd.string()));
}

}  // namespace

Expected<std::string> string_arg(const nlohmann::json& args, std::string_view command,
                                 const char* name) {
  // Non-object arguments, a missing member and a non-string value all give the same error.
  if (!args.is_object() || !args.contains(name) || !args[name].is_string())
    return Unexpected("command " + std::string(command) + " needs a string \"" + name + "\"");
  return args[name].get<std::string>();
}

Expected<std::uint32_t> number_arg(const nlohmann::json& args, std::string_view command,
                                   const char* name) {
  // Only JSON integers from 0 to 4294967295 pass. Floats such as 1.0, negatives and larger values
  // such as 4294967296 fail.
  if (!args.is_object() || !args.contains(name) || !args[name].is_number_integer() ||
      args[name].get<std::int64_t>() < 0 ||
      args[name].get<std::int64_t>() > std::numeric_limits<std::uint32_t>::max())
    return Unexpected("command " + std::string(command) + " needs a number \"" + name + "\"");
  return static_cast<std::uint32_t>(args[name].get<std::int64_t>());
}

ModuleAnswer path_command(std::string_view command, const nlohmann::json& args,
                          ShellAccess& shell) {
  if (command == "resolve_directory") return resolve_directory(args, shell);
  if (command == "join" || command == "resolve") return on_paths(args, command);
  using Fn = nlohmann::json (*)(std::string_view);
  Fn fn = nullptr;
  if (command == "basename")
    fn = [](std::string_view p) { return nlohmann::json(path_basename(p)); };
  if (command == "dirname") fn = [](std::string_view p) { return nlohmann::json(path_dirname(p)); };
  if (command == "extname") fn = [](std::string_view p) { return nlohmann::json(path_extname(p)); };
  if (command == "normalize")
    fn = [](std::string_view p) { return nlohmann::json(normalize_path(p)); };
  if (command == "is_absolute")
    fn = [](std::string_view p) { return nlohmann::json(path_is_absolute(p)); };
  // An unknown command returns before the argument is read, so it is reported as not found rather
  // than as an argument error.
  if (!fn) return std::nullopt;
  auto path = string_arg(args, command, "path");
  if (!path) return Unexpected(path.error());
  return fn(*path);
}

}  // namespace vt
