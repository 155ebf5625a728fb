// Whether the resident-size figures of /proc mean anything in this build.
#pragma once

// AddressSanitizer keeps freed memory in quarantine and pads every block,
// so a process's peak size follows how much work it did, not what it holds:
// the bounds that tests check on those figures hold only without it.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kMemoryFiguresHold = false;
#else
inline constexpr bool kMemoryFiguresHold = true;
#endif
