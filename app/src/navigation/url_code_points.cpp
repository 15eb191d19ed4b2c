/*
 * Classifies single bytes as forbidden in a host or in a domain. The domain set contains the whole
 * host set and adds the remaining C0 controls, "%" and DEL.
 */
#include "navigation/url_code_points.h"

namespace vt {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return c <= 0x1F || c == '%' || c == 0x7F || is_forbidden_host_code_point(c);
}

}  // namespace vt
