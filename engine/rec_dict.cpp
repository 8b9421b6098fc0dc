/*
 * Derives the facts the record layer needs from a field dictionary, a table ended by an 'E' entry,
 * and refuses tables with bad entries. The facts that rest on the entries alone are kept in one
 * memo in the engine context, which rec_check_fields also uses when lengths are not asked for.
 * Checks with lengths run afresh, since they read the caller's strings, which can change while the
 * table stays the same.
 */
#include <cstring>

#include "engine/context.h"
#include "engine/rec.h"

namespace {

bool data_type_ok(char c) {
    switch (c) {
        case 'E': case 'S': case 'B': case 'I': case 'H': case 'L': case 'F': case 'D': return true;
        default: return false;
    }
}

bool key_type_ok(char c) { return c == 'N' || data_type_ok(c); }

bool dup_rule_ok(char c) { return c == 'D' || c == 'U' || c == 'N'; }

bool same_entry(const FieldDesc& a, const FieldDesc& b) {
    return a.data_type == b.data_type && a.key_type == b.key_type && a.dup_rule == b.dup_rule &&
           a.length == b.length && a.key_number == b.key_number && a.location == b.location;
}

}  // namespace

RecDictFacts rec_dict_facts(const FieldDesc* fields) {
    RecDictMemo& memo = engine().dict_memo;
    // Entry by entry, never past the caller's 'E': a shorter dictionary differs at its 'E' at the
    // latest.
    int16_t same = 0;
    while (same < memo.entries && same_entry(fields[same], memo.fields[same])) ++same;
    // An emptied memo also ends the loop with same == entries, both 0, so the first test keeps its
    // old facts from being returned.
    if (memo.entries > 0 && same == memo.entries) return memo.facts;
    const RecDictFacts facts{rec_field_count(fields), rec_signature(fields), rec_validate(fields, false)};
    if (facts.count < REC_DICT_MEMO_FIELDS) {
        // The 'E' entry is kept too, so a longer dictionary that begins with the same fields
        // differs there.
        memo.entries = static_cast<int16_t>(facts.count + 1);
        std::memcpy(memo.fields, fields, sizeof(FieldDesc) * static_cast<size_t>(memo.entries));
        memo.facts = facts;
    } else {
        memo.entries = 0;
    }
    return facts;
}

int16_t rec_validate(const FieldDesc* fields, bool lengths) {
    for (const FieldDesc* f = fields; f->data_type != 'E'; ++f) {
        if (!data_type_ok(f->data_type)) return RF_BAD_DATA_TYPE;
        if (!key_type_ok(f->key_type)) return RF_BAD_KEY_TYPE;
        if (!dup_rule_ok(f->dup_rule)) return RF_BAD_DUP_RULE;
        if (lengths && (f->length < 0 || f->length > RF_MAX_FIELD_LENGTH)) return RF_BAD_LENGTH;
        if (lengths && f->data_type == 'S') {
            const auto room = static_cast<size_t>(f->length);
            // The terminating zero needs a place within the length: 12 allows 11 characters, and 0
            // always fails.
            if (strnlen(static_cast<const char*>(f->location), room) >= room) return RF_STRING_TOO_LONG;
        }
        if (f->key_number < 0 || f->key_number > RF_MAX_USER_KEY) return RF_BAD_KEY_NUMBER;
    }
    return RF_OK;
}

int16_t rec_check_fields(RecordFile* file, const FieldDesc* fields, bool lengths) {
    if (!file->field_checks) return RF_OK;
    const int16_t valid = lengths ? rec_validate(fields, true) : rec_dict_facts(fields).valid;
    if (valid != RF_OK) file->status = valid;
    return valid;
}

int16_t rec_check_facts(RecordFile* file, const RecDictFacts& facts) {
    if (!file->field_checks || facts.valid == RF_OK) return RF_OK;
    return file->status = facts.valid;
}

int16_t rec_signature(const FieldDesc* fields) {
    uint16_t sum = 0;
    for (const FieldDesc* f = fields; f->data_type != 'E'; ++f) {
        const int8_t parts[4] = {static_cast<int8_t>(f->data_type), static_cast<int8_t>(f->key_type),
                                 static_cast<int8_t>(f->dup_rule), f->key_number};
        // Doubling after each part makes order count: 'S', 'S', 'U', 1 gives 166, 498, 1166, 2334.
        // Length and location stay out of the sum.
        for (const int8_t p : parts) sum = static_cast<uint16_t>((sum + p) << 1);
    }
    return static_cast<int16_t>(sum);
}

int rec_field_count(const FieldDesc* fields) {
    int n = 0;
    while (fields[n].data_type != 'E') ++n;
    return n;
}
