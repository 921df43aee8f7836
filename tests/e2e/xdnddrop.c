/* Drops paths on an X window the way a file manager does, through the XDND
 * protocol (version 5): enter, position, drop, then the text/uri-list
 * selection served on request, until the target reports it finished.
 *
 *   xdnddrop WINDOW-ID X Y PATH...     (X Y relative to the window)
 *
 * Exits 0 when the target accepted and finished the drop, 1 when it refused
 * it, 2 on a usage error or a time-out.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

/* Both have to be set before sendClient is called, as source goes out as the sender in each
   message. */
static Display *dpy;
static Window source;

/* Fills the five items of an XDND message: the first is the source window, and l1 to l4 are the
   rest, whose meaning depends on the type. The empty event mask makes the server deliver it to the
   client that created the target window. */
static void sendClient(Window target, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = dpy;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &event);
    XFlush(dpy);
}

/* Waits up to ten seconds for the next event. */
static int nextEvent(XEvent *event)
{
    const int fd = ConnectionNumber(dpy);
    for (int i = 0; i < 100; ++i) {
        /* Events already read into Xlib's queue are taken first, because select sees only the
           socket and would wait in vain for them. */
        if (XPending(dpy)) {
            XNextEvent(dpy, event);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        /* 100 rounds of 100000 microseconds make the ten seconds, which start over with each call. */
        struct timeval tv = {0, 100000};
        select(fd + 1, &fds, NULL, NULL, &tv);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: xdnddrop WINDOW-ID X Y PATH...\n");
        return 2;
    }
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xdnddrop: no display\n");
        return 2;
    }
    const Window target = (Window)strtoul(argv[1], NULL, 0);
    const int x = atoi(argv[2]), y = atoi(argv[3]);

    /* The uri list: one file URL per path, each ended by CR LF. Paths with
     * characters outside the unreserved set are percent-encoded. */
    size_t size = 1;
    for (int i = 4; i < argc; ++i)
        size += 3 * strlen(argv[i]) + 10;
    char *uris = calloc(size, 1);
    char *out = uris;
    for (int i = 4; i < argc; ++i) {
        /* The path follows directly, so it has to be absolute for the URL to get its third slash. */
        out += sprintf(out, "file://");
        for (const unsigned char *p = (const unsigned char *)argv[i]; *p; ++p) {
            if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                strchr("/-._~", *p))
                *out++ = (char)*p;
            else
                out += sprintf(out, "%%%02X", *p);
        }
        out += sprintf(out, "\r\n");
    }

    const Atom aware = XInternAtom(dpy, "XdndAware", False);
    const Atom enter = XInternAtom(dpy, "XdndEnter", False);
    const Atom position = XInternAtom(dpy, "XdndPosition", False);
    const Atom status = XInternAtom(dpy, "XdndStatus", False);
    const Atom drop = XInternAtom(dpy, "XdndDrop", False);
    const Atom leave = XInternAtom(dpy, "XdndLeave", False);
    const Atom finished = XInternAtom(dpy, "XdndFinished", False);
    const Atom selection = XInternAtom(dpy, "XdndSelection", False);
    const Atom copy = XInternAtom(dpy, "XdndActionCopy", False);
    const Atom uriList = XInternAtom(dpy, "text/uri-list", False);

    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = NULL;
    /* A window announces that it takes drops by having the XdndAware property; only its presence
       is tested here, not its value. */
    if (XGetWindowProperty(dpy, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success ||
        items == 0) {
        fprintf(stderr, "xdnddrop: window 0x%lx does not take drops\n", target);
        return 2;
    }
    XFree(data);

    /* Never mapped: the window serves as the sender's address and as owner of the selection. The
       ownership has to be in place before the drop, when the target asks for the data. */
    source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy, selection, source, CurrentTime);

    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);

    /* The protocol version goes into the top byte. The lowest bit stays clear because the types
       offered fit into the message's three slots. */
    sendClient(target, enter, 5L << 24, (long)uriList, None, None);
    /* Root coordinates are packed with x in the upper 16 bits and y in the lower: 300, 200 gives
       19661000. */
    sendClient(target, position, 0, ((long)rootX << 16) | rootY, CurrentTime, (long)copy);

    int accepted = -1, done = 0;
    XEvent event;
    while (!done && nextEvent(&event)) {
        if (event.type == ClientMessage && event.xclient.message_type == status) {
            /* A target may send several status messages; only the first decides, so the drop or
               the leave is sent once. */
            if (accepted < 0) {
                accepted = event.xclient.data.l[1] & 1;
                if (accepted) {
                    sendClient(target, drop, 0, CurrentTime, None, None);
                } else {
                    sendClient(target, leave, 0, None, None, None);
                    done = 1;
                }
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            done = 1;
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent *request = &event.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = dpy;
            reply.xselection.requestor = request->requestor;
            reply.xselection.selection = request->selection;
            reply.xselection.target = request->target;
            reply.xselection.time = request->time;
            /* None tells the requestor that the conversion was refused, and it stays so for a type
               other than the uri list. */
            reply.xselection.property = None;
            if (request->target == uriList) {
                XChangeProperty(dpy, request->requestor, request->property, uriList, 8,
                                PropModeReplace, (unsigned char *)uris, (int)strlen(uris));
                reply.xselection.property = request->property;
            }
            XSendEvent(dpy, request->requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        }
    }
    free(uris);
    XCloseDisplay(dpy);
    /* Reached with done still 0 when ten seconds pass without an event, even if the drop had been
       accepted before. */
    if (!done) {
        fprintf(stderr, "xdnddrop: no answer from the window\n");
        return 2;
    }
    return accepted == 1 ? 0 : 1;
}
