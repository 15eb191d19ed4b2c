#pragma once

namespace vt {

/// True for the bytes a host may never hold: NUL, tab, LF, CR, space and
/// # / : < > ? @ [ \ ] ^ |.
bool is_forbidden_host_code_point(unsigned char c);

/// The forbidden host bytes plus the other C0 controls, "%" and DEL: what a
/// domain may never hold once decoded.
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace vt
