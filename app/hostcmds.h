// The host's own commands: GET, SAVE, MISSING VALUES, VARIABLE LABELS, VALUE
// LABELS, FORMATS, WEIGHT, SPLIT FILE and SET.
#pragma once

#include <string_view>
#include <vector>

#include "host/tokenizer.h"
#include "host/workspace.h"

namespace quav {

// True when name (token 1, upper case) is one of the host's commands.
bool is_host_command(std::string_view name);
// Carries out a host command; problems are reported as numbered messages.
void run_host_command(std::string_view name, const std::vector<Token>& tokens, Workspace& ws);

// The commands one by one (tokens: the whole command, token 1 the name).
void cmd_get(const std::vector<Token>& tokens);
void cmd_save(const std::vector<Token>& tokens);
void cmd_weight(const std::vector<Token>& tokens);
void cmd_split_file(const std::vector<Token>& tokens);
void cmd_set(const std::vector<Token>& tokens);
void cmd_missing_values(const std::vector<Token>& tokens);
void cmd_variable_labels(const std::vector<Token>& tokens);
void cmd_value_labels(const std::vector<Token>& tokens);
void cmd_formats(const std::vector<Token>& tokens);

}  // namespace quav
