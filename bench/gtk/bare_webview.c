/* The least a WebKitGTK program does to show the demo page: one GtkWindow,
 * one WebKitWebView on the page's files, and a script-message handler that
 * reads each message as JSON text and answers null. A small page API over
 * that handler lets the page run as it does in the real program. (Answers
 * that echo the calls made the page's table taller than its window, and
 * WebKitGTK then paints its overlay scrollbar's animation for some seconds:
 * during the timed calls, which the real program's page does not.)
 *
 *   bare-webview DEMO_PAGE_DIR
 *
 * Prints "bare-webview: page ready" once the page marks itself ready, found
 * the way plumeboard-desktop finds it (a script in the page awaiting the
 * change of its state). With PB_BENCH_PAGE_CALLS=N it then makes N calls from the
 * page one after another and prints "bare-webview: N page calls in X ms".
 * WebKit's web-process sandbox is on, as in plumeboard-desktop;
 * PB_WEB_SANDBOX=off turns it off. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kPageApi[] =
    "(function () {"
    "  var handler = window.webkit.messageHandlers.call;"
    "  window.__PB__ = Object.freeze({"
    "    invoke: function (cmd, args) {"
    "      return handler.postMessage({ cmd: String(cmd), args: args === undefined ? {} : args })"
    "        .then(function (text) { return JSON.parse(text); });"
    "    },"
    "    listen: function () { return function () {}; }"
    "  });"
    "})();";

/* The same body plumeboard-desktop awaits: "ready" once the page marks
 * itself ready, or "left" when the document goes first (the view's initial
 * empty document, replaced by the page). */
static const char kAwaitReady[] =
    "const root = document.documentElement;"
    "if (root.dataset.state === 'ready') return 'ready';"
    "return await new Promise(function (resolve) {"
    "  new MutationObserver(function (changes, observer) {"
    "    if (root.dataset.state === 'ready') { observer.disconnect(); resolve('ready'); }"
    "  }).observe(root, { attributes: true, attributeFilter: ['data-state'] });"
    "  addEventListener('pagehide', function () { resolve('left'); }, { once: true });"
    "});";

static const char kPageCalls[] =
    "const start = performance.now();"
    "for (let i = 0; i < calls; ++i) await window.__PB__.invoke('get_app_zoom', {});"
    "return performance.now() - start;";

static long page_calls = 0;

static gboolean on_call(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) {
    (void)manager;
    (void)data;
    /* The message read as the program reads it. */
    g_free(jsc_value_to_json(value, 0));
    JSCValue* text = jsc_value_new_string(jsc_value_get_context(value), "null");
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
    return TRUE;
}

static void on_calls_done(GObject* source, GAsyncResult* result, gpointer data) {
    (void)data;
    GError* error = NULL;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!value) {
        fprintf(stderr, "bare-webview: the page calls failed: %s\n", error ? error->message : "?");
        exit(1);
    }
    printf("bare-webview: %ld page calls in %.3f ms\n", page_calls, jsc_value_to_double(value));
    fflush(stdout);
    g_object_unref(value);
}

static void await_ready(WebKitWebView* view);

static void on_ready(GObject* source, GAsyncResult* result, gpointer data) {
    (void)data;
    WebKitWebView* view = WEBKIT_WEB_VIEW(source);
    GError* error = NULL;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
    char* state = value ? jsc_value_to_string(value) : NULL;
    const gboolean ready = state && strcmp(state, "ready") == 0;
    const gboolean left = state && strcmp(state, "left") == 0;
    g_free(state);
    if (value) g_object_unref(value);
    if (!ready) {
        if (!left) {
            fprintf(stderr, "bare-webview: the page was not awaited: %s\n", error ? error->message : "?");
            exit(1);
        }
        await_ready(view);
        return;
    }
    printf("bare-webview: page ready\n");
    fflush(stdout);
    if (page_calls > 0) {
        GVariantDict args;
        g_variant_dict_init(&args, NULL);
        g_variant_dict_insert(&args, "calls", "d", (double)page_calls);
        webkit_web_view_call_async_javascript_function(view, kPageCalls, -1, g_variant_dict_end(&args), NULL,
                                                       NULL, NULL, on_calls_done, NULL);
    }
}

static void await_ready(WebKitWebView* view) {
    webkit_web_view_call_async_javascript_function(view, kAwaitReady, -1, NULL, NULL, NULL, NULL, on_ready,
                                                   NULL);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bare-webview DEMO_PAGE_DIR\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    const char* calls = getenv("PB_BENCH_PAGE_CALLS");
    if (calls) page_calls = strtol(calls, NULL, 10);

    GFile* page = g_file_new_build_filename(argv[1], "index.html", NULL);
    char* url = g_file_get_uri(page);
    g_object_unref(page);

    WebKitWebContext* context = webkit_web_context_new();
    const char* sandbox = getenv("PB_WEB_SANDBOX");
    webkit_web_context_set_sandbox_enabled(context, !(sandbox && strcmp(sandbox, "off") == 0));

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    WebKitUserScript* api = webkit_user_script_new(kPageApi, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(manager, api);
    webkit_user_script_unref(api);
    g_signal_connect(manager, "script-message-with-reply-received::call", G_CALLBACK(on_call), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "call", NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Plumeboard");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    await_ready(WEBKIT_WEB_VIEW(view));

    gtk_main();
    g_free(url);
    return 0;
}
