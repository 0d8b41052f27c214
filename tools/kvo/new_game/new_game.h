// kvo new DIR: writes a small playable game's source folder. It is part of
// the kvo program only, since it draws with the demo generator's code.
#pragma once

#include <string>
#include <vector>

int kvo_new_main(const std::vector<std::string>& args);
