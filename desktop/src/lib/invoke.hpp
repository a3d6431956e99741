#pragma once
// The command dispatcher: the program's one handler for page calls.

#include "platform/shell/app.hpp"

namespace pb {

// Runs the command of that name and answers the call; true when the name is
// one of the program's commands. Synchronous commands have answered when it
// returns; asynchronous ones answer later from a detached task.
bool invoke_handler(shell::AppHandle& app, shell::InvokeRequest& call);

}  // namespace pb
