#pragma once

#include <string_view>

namespace vt {

/// True when `text` is an RFC 3339 date-time ("2026-12-17T05:00:00Z",
/// "2026-12-17t05:00:00.25+01:00"), with real calendar days.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace vt
