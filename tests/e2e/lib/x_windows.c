/* Lists the top-level windows of the X display in DISPLAY, one JSON object a
 * line: {"id":<decimal>,"pid":<_NET_WM_PID or 0>,"viewable":true|false,"title":"..."}
 * (title from _NET_WM_NAME, else WM_NAME).
 * With a window manager that publishes _NET_CLIENT_LIST those are its clients;
 * otherwise the root's children, each replaced by the client window inside it
 * (the one with WM_STATE) when it is a frame. A window that goes away during
 * the walk is left out: an X error on it is expected, not a failure. Exits 1
 * when the display cannot be opened, 3 when the root cannot be read.
 * `x_windows --wm` prints {"wm":<id of the window manager's check window, or 0>}. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static Atom a_client_list, a_wm_check, a_wm_pid, a_net_name, a_utf8, a_wm_state;

/* Errors only tell that a window vanished meanwhile; the failed call's result says so. */
static int ignore_error(Display* dpy, XErrorEvent* e) {
  (void)dpy;
  (void)e;
  return 0;
}

/* The property's items, or NULL when it is missing or the window is gone; XFree the result. */
static unsigned char* property(Display* dpy, Window w, Atom name, Atom type, int format,
                               unsigned long* count) {
  Atom got_type = None;
  int got_format = 0;
  unsigned long after = 0;
  unsigned char* data = NULL;
  *count = 0;
  if (XGetWindowProperty(dpy, w, name, 0, 1 << 20, False, type, &got_type, &got_format, count,
                         &after, &data) != Success)
    return NULL;
  if (!data || got_type == None || (type != AnyPropertyType && got_type != type) ||
      got_format != format) {
    if (data) XFree(data);
    *count = 0;
    return NULL;
  }
  return data;
}

static int has_property(Display* dpy, Window w, Atom name) {
  unsigned long n = 0;
  unsigned char* d = property(dpy, w, name, AnyPropertyType, 32, &n);
  if (d) XFree(d);
  return d != NULL;
}

static void print_json_string(const char* s, size_t len) {
  putchar('"');
  for (size_t i = 0; i < len; i++) {
    unsigned char c = (unsigned char)s[i];
    if (c == '"' || c == '\\')
      printf("\\%c", c);
    else if (c < 0x20)
      printf("\\u%04x", c);
    else
      putchar(c);
  }
  putchar('"');
}

/* Prints one window; nothing when it has gone. */
static void print_window(Display* dpy, Window w) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, w, &attrs)) return;
  unsigned long n = 0;
  unsigned long pid = 0;
  unsigned char* p = property(dpy, w, a_wm_pid, XA_CARDINAL, 32, &n);
  if (p) {
    if (n > 0) pid = ((unsigned long*)p)[0];
    XFree(p);
  }
  unsigned char* title = property(dpy, w, a_net_name, a_utf8, 8, &n);
  size_t title_len = n;
  if (!title) {
    title = property(dpy, w, XA_WM_NAME, AnyPropertyType, 8, &n);
    title_len = n;
  }
  /* Read last: a window gone before this point is left out. */
  if (!XGetWindowAttributes(dpy, w, &attrs)) {
    if (title) XFree(title);
    return;
  }
  printf("{\"id\":%lu,\"pid\":%lu,\"viewable\":%s,\"title\":", (unsigned long)w, pid,
         attrs.map_state == IsViewable ? "true" : "false");
  print_json_string(title ? (const char*)title : "", title ? title_len : 0);
  printf("}\n");
  if (title) XFree(title);
}

/* The live window manager's check window, or None. A window manager that has
 * ended leaves its root properties behind, but its check window goes with it. */
static Window live_wm(Display* dpy, Window root) {
  unsigned long n = 0;
  unsigned char* d = property(dpy, root, a_wm_check, XA_WINDOW, 32, &n);
  if (!d) return None;
  Window check = n > 0 ? (Window)((unsigned long*)d)[0] : None;
  XFree(d);
  if (check == None) return None;
  d = property(dpy, check, a_wm_check, XA_WINDOW, 32, &n);
  if (!d) return None;
  Window self = n > 0 ? (Window)((unsigned long*)d)[0] : None;
  XFree(d);
  return self == check ? check : None;
}

/* The client window in a frame: the first window with WM_STATE below w, or None. */
static Window client_in(Display* dpy, Window w, int depth) {
  if (depth > 4) return None;
  Window root_ret, parent_ret, *kids = NULL;
  unsigned int count = 0;
  if (!XQueryTree(dpy, w, &root_ret, &parent_ret, &kids, &count)) return None;
  Window found = None;
  for (unsigned int i = 0; i < count && found == None; i++)
    if (has_property(dpy, kids[i], a_wm_state)) found = kids[i];
  for (unsigned int i = 0; i < count && found == None; i++)
    found = client_in(dpy, kids[i], depth + 1);
  if (kids) XFree(kids);
  return found;
}

int main(int argc, char** argv) {
  int wm_only = argc == 2 && strcmp(argv[1], "--wm") == 0;
  if (argc != 1 && !wm_only) {
    fprintf(stderr, "usage: x_windows [--wm] (lists the windows of the display in DISPLAY)\n");
    return 2;
  }
  const char* name = getenv("DISPLAY");
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "x_windows: cannot open display \"%s\"\n", name ? name : "");
    return 1;
  }
  XSetErrorHandler(ignore_error);
  a_client_list = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
  a_wm_check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  a_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
  a_net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  a_utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  a_wm_state = XInternAtom(dpy, "WM_STATE", False);
  Window root = DefaultRootWindow(dpy);
  Window wm = live_wm(dpy, root);
  if (wm_only) {
    printf("{\"wm\":%lu}\n", (unsigned long)wm);
    XCloseDisplay(dpy);
    return 0;
  }

  unsigned long n = 0;
  unsigned char* list = wm ? property(dpy, root, a_client_list, XA_WINDOW, 32, &n) : NULL;
  if (list) {
    for (unsigned long i = 0; i < n; i++) print_window(dpy, (Window)((unsigned long*)list)[i]);
    XFree(list);
  } else {
    Window root_ret, parent_ret, *kids = NULL;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &root_ret, &parent_ret, &kids, &count)) {
      fprintf(stderr, "x_windows: cannot list the children of the root window\n");
      XCloseDisplay(dpy);
      return 3;
    }
    /* Without a window manager nothing is framed, and no window has WM_STATE. */
    int managed = wm != None;
    for (unsigned int i = 0; i < count; i++) {
      Window w = kids[i];
      if (managed && !has_property(dpy, w, a_wm_state)) {
        Window client = client_in(dpy, w, 0);
        if (client != None) w = client;
      }
      print_window(dpy, w);
    }
    if (kids) XFree(kids);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "x_windows: cannot write the list\n");
    return 4;
  }
  XCloseDisplay(dpy);
  return 0;
}
