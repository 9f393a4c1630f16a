#pragma once

namespace host {

// Milliseconds since the process was launched. With QUORVANE_LAUNCH_TIME set (seconds since the epoch with a
// fraction, as bash's $EPOCHREALTIME gives it just before the exec), from that moment to the microsecond;
// otherwise from the kernel's record of the process start, which counts in whole clock ticks (10 ms).
double millisecondsSinceProcessStart();

// The resident set size now, in kilobytes; -1 when unknown.
long residentKilobytes();

} // namespace host
