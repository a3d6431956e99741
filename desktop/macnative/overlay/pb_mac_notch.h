/* Overlay entry points of the native module, as the host sees it. */
#ifndef PB_MAC_NOTCH_H
#define PB_MAC_NOTCH_H

#include "macnative/pb_json_callback.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Store the callback that receives the overlay's actions ({"version":1,
   "sessionNonce":..,"generation":..,"action":..,"noteId":..,"taskId":..}) and
   the one that receives its anchor changes; null empties the slot. Both are
   called on the main thread. */
void pb_mac_notch_set_action_callback(PBJsonCallback callback);
void pb_mac_notch_set_anchor_callback(PBJsonCallback callback);

/* Build the overlay's panels and monitors, once. */
void pb_mac_notch_bootstrap(void);

/* Apply a snapshot (at most 16384 bytes), an appearance or an attention (at
   most 1024 bytes each). The text is copied before the call returns; ill-
   formed UTF-8 reads as U+FFFD. Null, over-long and undecodable texts, and
   snapshots of another version than 1, are dropped without a word. */
void pb_mac_notch_update(const char* json);
void pb_mac_notch_set_appearance(const char* json);
void pb_mac_notch_set_attention(const char* json);

/* Empty and hide the overlay; open its summary. */
void pb_mac_notch_clear(void);
void pb_mac_notch_show_summary(void);

/* Whether a screen has a camera housing in its top edge. A caller off the
   main thread waits for the main thread to answer. */
bool pb_mac_notch_has_physical_notch(void);

/* Every entry above except the notch test returns at once: the work runs on
   the main queue, in call order. */

#ifdef __cplusplus
}
#endif

#endif
