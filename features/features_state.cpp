/*
 * Resets the session first and then the globals the features keep between dialogs, so that what
 * one test leaves behind does not reach the next.
 */
#include "features/features_state.h"

#include "features/catalogue_new.h"
#include "features/catalogue_open.h"
#include "features/exit_dialog.h"
#include "features/field_stats.h"
#include "features/fonts.h"
#include "features/page_stats.h"
#include "features/quick_search.h"
#include "session/session_state.h"

void Features_Reset_State() {
    Session_Reset_State();
    Open_Reset_Filters();
    new_dialog_text[0] = '\0';
    last_search_text[0] = '\0';
    exit_confirmed = 0;
    stats_tallied = 0;
    font_settings = FontSettings{};
    page_tally = PageTally{};
}
