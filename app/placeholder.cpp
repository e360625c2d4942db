// The command loop and host commands.
