#include "install/admin_script.h"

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
                               const std::string& bundle, const std::string& parked) {
  const std::string n = sh_quote(extracted);
  const std::string a = sh_quote(bundle);
  const std::string b = sh_quote(parked);
  // mv -T never moves into a folder that happens to sit at the destination, which
  // matters here: the parking place lies in a folder the user can write to.
  // A first move that fails leaves everything as it was and must not count as done.
  return "out=$(" + sh_quote(helper) + " " + n + " " + a +
         " 2>/dev/null)\n"
         "if [ \"$out\" = swapped ]; then\n"
         "  rm -rf -- " +
         n +
         "\n"
         "elif [ \"$out\" = failed ]; then\n"
         "  mv -f -T -- " +
         a + " " + b +
         " || exit 1\n"
         "  if ! mv -f -T -- " +
         n + " " + a +
         "; then\n"
         "    mv -f -T -- " +
         b + " " + a +
         "\n"
         "    exit 1\n"
         "  fi\n"
         "  rm -rf -- " +
         b +
         "\n"
         "else\n"
         "  exit 1\n"
         "fi\n"
         "exit 0\n";
}

}  // namespace vt
