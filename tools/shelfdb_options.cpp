/*
 * Turns a command's arguments into option callbacks and an ordered operand list by running
 * getopt_long over a rebuilt argument array. The definitions become a long and a short option
 * table; one loop then sends each result to the operands, to shelfdb_shared, to the caller's taker
 * or to a usage error. shelfdb_operands runs the same scan with an empty table, then checks the
 * operand count. getopt keeps its position in globals, so two scans must not overlap.
 */
#include "tools/shelfdb_options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "tools/shelfdb.h"

namespace {

// Lies above the character range, so it cannot equal a short option's letter or the 1, '?' and ':'
// that getopt_long returns for special cases.
constexpr int SHARED_ID = 0x10000;

}  // namespace

bool shelfdb_options(const char* command, int argc, char** argv, const std::vector<ShelfdbOptionDef>& defs,
                     const std::function<bool(int id, const char* value)>& take, std::vector<char*>& operands,
                     int& rc) {
    std::vector<option> longs;
    // "-" first: operands come back in place (as option 1), so their order is kept and options may
    // stand anywhere; ":" next: a missing value is told apart from an unknown option.
    std::string shorts = "-:";
    for (const ShelfdbOptionDef& d : defs) {
        longs.push_back(option{d.name, d.value ? required_argument : no_argument, nullptr, d.id});
        // Only a printable id becomes a short option: 'k' with a value adds "k:", while an id such
        // as 256 stays long-only.
        if (d.id > ' ' && d.id < 0x7F) {
            shorts += static_cast<char>(d.id);
            if (d.value) shorts += ':';
        }
    }
    longs.push_back(option{"shared", no_argument, nullptr, SHARED_ID});
    longs.push_back(option{nullptr, 0, nullptr, 0});

    // getopt_long starts at index 1, so the command name fills the slot 0 that argv lacks here.
    std::vector<char*> args{const_cast<char*>(command)};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    const int count = argc + 1;
    optind = 0;  // a fresh scan, also when another command was read before
    opterr = 0;
    char message[200];
    const auto usage = [&](const char* text) {
        rc = shelfdb_usage_error(text);
        return false;
    };
    for (;;) {
        const int before = optind;
        const int c = getopt_long(count, args.data(), shorts.c_str(), longs.data(), nullptr);
        if (c == -1) break;
        if (c == 1) {
            operands.push_back(optarg);
            continue;
        }
        // The argument getopt was looking at when it refused it.
        const char* shown = before >= 1 && before < count ? args[static_cast<size_t>(before)] : "";
        if (optind - 1 >= 1 && optind - 1 < count) shown = args[static_cast<size_t>(optind - 1)];
        if (c == '?') {
            std::snprintf(message, sizeof message, "%s: unknown option '%.60s'", command, shown);
            return usage(message);
        }
        if (c == ':') {
            std::snprintf(message, sizeof message, "%s: %.60s needs a value", command, shown);
            return usage(message);
        }
        if (c == SHARED_ID) {
            shelfdb_shared = true;
            continue;
        }
        if (!take(c, optarg)) {
            rc = SHELFDB_USAGE;
            return false;
        }
    }
    // For "a -- --b" the loop takes a and stops past "--", so --b is added here as an operand.
    for (int i = optind; i < count; ++i) operands.push_back(args[static_cast<size_t>(i)]);  // after "--"
    return true;
}

bool shelfdb_operands(const char* command, int argc, char** argv, int count, std::vector<char*>& operands, int& rc) {
    if (!shelfdb_options(command, argc, argv, {}, [](int, const char*) { return true; }, operands, rc)) return false;
    rc = shelfdb_expect_arguments(command, static_cast<int>(operands.size()), count);
    return rc == SHELFDB_OK;
}
