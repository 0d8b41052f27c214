// Whether this build can start threads. A browser page without them (no
// cross-origin isolation from a plain static host) does in the caller's
// thread what would run alongside.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool threads_available = false;
#else
constexpr bool threads_available = true;
#endif
