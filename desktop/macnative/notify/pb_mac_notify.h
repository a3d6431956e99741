/* Notification entry points of the native module, as the host sees them. */
#ifndef PB_MAC_NOTIFY_H
#define PB_MAC_NOTIFY_H

#include "macnative/pb_json_callback.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Asks for alert, sound and badge authorisation; answers "granted", "denied"
   or "error" once through `callback`, on a background thread. */
void pb_mac_notify_request_permission(PBJsonCallback callback);

/* Posts a notification at once. Any pointer may be null: a null title
   becomes the product name, a null body the empty text, a null or empty tag
   a fresh identifier. */
void pb_mac_notify(const char* title, const char* body, const char* tag);

#ifdef __cplusplus
}
#endif

#endif
