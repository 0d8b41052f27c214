// In-process engine set-up for unit tests: the headless backend without a
// log, the surfaces, and the modes and tables as start-up leaves them.
#pragma once

void reset_engine_for_test();
