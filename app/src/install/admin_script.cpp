#include "install/admin_script.h"

#include "core/paths.h"

namespace vt {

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

std::string build_admin_script(const std::string& helper, const std::string& extracted,
                               const std::string& bundle) {
  const std::string stage_pattern =
      join_path(parent_path(bundle).value_or("."), std::string(kStagePrefix) + "XXXXXXXX");
  // Root acts only on its own copies: the unpacked bundle and the helper lie
  // where the user can write, so both are copied into a folder of root's beside
  // the bundle (on its file system, so the moves are renames) before anything
  // runs or moves. The copy gets the owner and group of the bundle it replaces.
  // mv -T never moves into a folder that happens to sit at the destination.
  return "umask 022\n"
         "n=" +
         sh_quote(extracted) + "\na=" + sh_quote(bundle) + "\nh=" + sh_quote(helper) +
         "\n"
         "s=$(mktemp -d -- " +
         sh_quote(stage_pattern) +
         ") || exit 1\n"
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
         "    mv -f -T -- \"$s/old\" \"$a\" && rm -rf -- \"$s\"\n"
         "    exit 1\n"
         "  fi\n"
         "  rm -rf -- \"$s\"\n"
         "else\n"
         "  fail\n"
         "fi\n"
         "touch -c -- \"$a\"\n"
         "exit 0\n";
}

}  // namespace vt
