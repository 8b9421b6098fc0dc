// The options of a command, read with getopt_long as people expect of a command line: options
// anywhere among the file names, "--name value" and "--name=value", short options, "--" to end
// them. "--shared" is taken by every command, after the command name as before it.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ShelfdbOptionDef {
    const char* name;  // the long name without its dashes
    bool value;        // takes a value
    int id;            // handed to the taker; a letter also makes the short option "-<letter>"
};

// Reads the command's arguments (argv[0] the first after the command name). `take(id, value)` is
// called for each option in order (value nullptr for a flag); it returns false after printing a
// usage message. The operands go to `operands` in order. False after a usage message, with the
// exit status in `rc`.
bool shelfdb_options(const char* command, int argc, char** argv, const std::vector<ShelfdbOptionDef>& defs,
                     const std::function<bool(int id, const char* value)>& take, std::vector<char*>& operands,
                     int& rc);

// For the commands that take no option but --shared: the operands, exactly `count` of them.
bool shelfdb_operands(const char* command, int argc, char** argv, int count, std::vector<char*>& operands, int& rc);
