#ifndef PB_WIDGET_BRIDGE_H
#define PB_WIDGET_BRIDGE_H
/* The widget snapshot store's C entry points, the only way the host reaches
 * the store. Texts are NUL-terminated UTF-8. */

#ifdef __cplusplus
extern "C" {
#endif

/* Stores a widget snapshot. Returns the reply, {"ok":true} or
 * {"ok":false,"error":{"message":...}}. The reply stays owned by the store:
 * it is valid until the next call of this function, which releases it, and
 * callers must not release it. */
const char* pb_widget_store_snapshot(const char* json);

/* Removes the stored snapshot everywhere and reloads the widgets. */
void pb_widget_clear_snapshot(void);

#ifdef __cplusplus
}
#endif

#endif
