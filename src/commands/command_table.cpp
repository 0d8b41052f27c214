// The handlers of the command list, by row.
#include "audio/audio.h"
#include "commands/commands.h"
#include "display/display.h"
#include "graphics/scene.h"
#include "graphics/transition.h"
#include "screens/screens.h"
#include "script/script.h"
#include "text/choice.h"
#include "text/message.h"

const CommandHandler command_handlers[command_count] = {
#define COMMAND(name, handler, ...) handler,
#include "language/command_list.h"
#undef COMMAND
};
