/* Location entry point of the native module, as the host sees it. */
#ifndef PB_MAC_LOCATION_H
#define PB_MAC_LOCATION_H

#include "macnative/pb_json_callback.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Asks for one location at kilometre accuracy. Returns at once; the work
   runs on the main queue, and the answer ({"lat":..,"lon":..} or
   {"error":"services-off"|"denied"|"failed"|"timeout"}) comes once through
   `callback` on the main thread. A call while a request is in progress gets
   no answer of its own. */
void pb_mac_location_request(PBJsonCallback callback);

#ifdef __cplusplus
}
#endif

#endif
