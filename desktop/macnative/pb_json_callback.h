/* The callback through which the native module's C entry points answer. */
#ifndef PB_JSON_CALLBACK_H
#define PB_JSON_CALLBACK_H

#ifdef __cplusplus
extern "C" {
#endif

/* One NUL-terminated UTF-8 text, valid only during the call. */
typedef void (*PBJsonCallback)(const char* json);

#ifdef __cplusplus
}
#endif

#endif
