#include "install/admin_script.h"

#include <random>

#include "core/paths.h"
#include "install/bundle_path.h"
#include "install/previous_version.h"
#include "install/root_only.h"

namespace vt {
namespace {

std::string random_letters(int count) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  std::string out;
  for (int i = 0; i < count; ++i) out += kLetters[pick(device)];
  return out;
}

}  // namespace

std::string sh_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

AdminScript build_admin_script(const std::string& helper, const std::string& extracted,
                               const std::string& bundle) {
  const std::string parent = parent_path(bundle).value_or("/");
  AdminScript script;
  script.stage = join_path(parent, std::string(kStagePrefix) + random_letters(8));
  script.previous_place = join_path(parent, previous_version_name(file_name_of(bundle)));
  // Root acts only on its own copies: the unpacked bundle and the helper lie
  // where the user can write, so both are copied into a folder of root's beside
  // the bundle (on its file system, so the moves are renames) before anything
  // runs or moves. The copy gets the owner and group of the bundle it replaces.
  // Every name used lies in a folder only root can change, checked first.
  // mv -T never moves into a folder that happens to sit at the destination.
  script.text =
      "umask 022\n"
      "n=" +
      sh_quote(extracted) + "\na=" + sh_quote(bundle) + "\nh=" + sh_quote(helper) +
      "\np=" + sh_quote(parent) + "\ns=" + sh_quote(script.stage) +
      "\nk=" + sh_quote(script.previous_place) + "\n" + root_only_sh_function() +
      "if ! root_only \"$p\"; then\n"
      "  echo \"$p, or a folder above it, may be changed by an account other than root:\" "
      "\"the bundle was not replaced\" >&2\n"
      "  exit " +
      std::to_string(kAdminFolderNotRootOnly) +
      "\n"
      "fi\n"
      "mkdir -m 0700 -- \"$s\" || exit 1\n"
      "fail() { rm -rf -- \"$s\"; exit 1; }\n"
      "cp -R -P -- \"$n\" \"$s/new\" || fail\n"
      "[ -d \"$s/new\" ] && [ ! -L \"$s/new\" ] || fail\n"
      "chmod -R u-s,g-s -- \"$s/new\" || fail\n"
      "chmod 0755 -- \"$s/new\" || fail\n"
      "chown -R -h --reference=\"$a\" -- \"$s/new\" || fail\n"
      "cp -- \"$h\" \"$s/exchange\" || fail\n"
      "chmod 0700 -- \"$s/exchange\" || fail\n"
      "out=$(\"$s/exchange\" \"$s/new\" \"$a\" 2>/dev/null)\n"
      "if [ \"$out\" = swapped ]; then\n"
      "  rm -rf -- \"$s\"\n"
      "elif [ \"$out\" = failed ]; then\n"
      "  mv -f -T -- \"$a\" \"$s/old\" || fail\n"
      "  if ! mv -f -T -- \"$s/new\" \"$a\"; then\n"
      "    if mv -f -T -- \"$s/old\" \"$a\"; then rm -rf -- \"$s\"; exit 1; fi\n"
      "    # Neither in: the previous bundle under a visible name, else in the stage.\n"
      "    if [ ! -e \"$k\" ] && [ ! -L \"$k\" ] && mv -f -T -- \"$s/old\" \"$k\"; then\n"
      "      rm -rf -- \"$s\"\n"
      "    fi\n"
      "    exit 1\n"
      "  fi\n"
      "  rm -rf -- \"$s\"\n"
      "else\n"
      "  fail\n"
      "fi\n"
      "touch -c -- \"$a\"\n"
      "exit 0\n";
  return script;
}

}  // namespace vt
