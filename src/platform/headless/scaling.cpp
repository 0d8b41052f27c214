// The headless window's scaling: nothing is scaled, the choice is kept.
#include "platform/headless/headless.h"

namespace {

int smooth;

}  // namespace

void plat_set_smooth_scaling(int on) { smooth = on ? 1 : 0; }

int headless_smooth_scaling() { return smooth; }
